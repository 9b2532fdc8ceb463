#pragma once

#include <QPointer>
#include <QWidget>

class ErrorLog;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The error-log window: shows the entries of an ErrorLog. "Close" empties the
// log and hides the window; the close box destroys it, and the next error
// creates a fresh one with an empty log.
class ChatError : public QWidget {
  Q_OBJECT
 public:
  explicit ChatError(ErrorLog *log, QWidget *parent = nullptr);

  // Shows the window for `log`'s entries from now on, creating it on the
  // first entry. Returns the presenter (a child of `log`).
  static QObject *bindTo(ErrorLog *log);
  // The window that `bindTo` created for `log`, when it exists.
  static ChatError *windowFor(ErrorLog *log);

  void DoSkin() {}  // keeps its design colours

  // The steps after an entry was added: show or focus, heading, text, caret.
  void showEntry(const QString &title);

 private:
  void closeLog();

  QPointer<ErrorLog> m_log;
  QLabel *m_heading = nullptr;
  QPlainTextEdit *m_text = nullptr;
  QPushButton *m_close = nullptr;
};
