#pragma once

#include "foundation/windows/skinnable.h"

#include <QPointer>
#include <QWidget>

class ErrorLog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The error-log window: shows the entries of an ErrorLog. "Close" empties the
// log and hides the window; the close box destroys it, and the next error
// creates a fresh one with an empty log.
class ChatError : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ChatError(ErrorLog *log, QWidget *parent = nullptr);

  void DoSkin() override {}  // keeps its design colours

  // The steps after an entry was added: show or focus, heading, text, caret.
  void showEntry(const QString &title);

 protected:
  // The close box unloads the window: its placement is stored.
  void closeEvent(QCloseEvent *event) override;

 private:
  void closeLog();

  QPointer<ErrorLog> m_log;
  QLabel *m_heading = nullptr;
  QPlainTextEdit *m_text = nullptr;
  QPushButton *m_close = nullptr;
  qsizetype m_shown = 0;         // characters of the log's text already in the view
  qsizetype m_shownDropped = 0;  // what the log had let go of when the view began
};

// Shows one log's entries in a ChatError window that comes and goes: the
// first entry creates it, and after its close box destroyed it the next
// entry creates a fresh one.
class ChatErrorPresenter : public QObject {
  Q_OBJECT
 public:
  explicit ChatErrorPresenter(ErrorLog *log, QObject *parent = nullptr);
  ~ChatErrorPresenter() override;

  ChatError *window() const { return m_window; }

 Q_SIGNALS:
  void windowCreated(ChatError *window);

 private:
  QPointer<ErrorLog> m_log;
  QPointer<ChatError> m_window;
};
