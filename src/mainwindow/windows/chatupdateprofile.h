#pragma once

#include "foundation/windows/skinnable.h"

#include <QTimer>
#include <QWidget>

class ChatSettings;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class Sender;

// "Edit My Profile..": the member's own profile text, counted as the server
// counts it (each line end two characters) up to its limit, previewed in a
// profile window and saved whole. Closing only hides it.
class ChatUpdateProfile : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  ChatUpdateProfile(ChatSettings *settings, Sender *sender, QWidget *parent = nullptr);

  void DoSkin() override;
  // The profile the server holds; the window stays as it is (shown or not).
  void LoadOwnProfile(const QString &text);
  // Logging off: the text goes and the window closes.
  void ClearAndClose();
  // The text as it would be sent: CR LF line ends.
  QString profileText() const;

  void UpdateProfile();
  void Preview();
  void Exit();

  QPlainTextEdit *editor() const { return m_text; }
  QString countText() const;
  int meterValue() const;
  bool updating() const { return m_step >= 0; }

 Q_SIGNALS:
  // "Preview": show this text as the member's own profile.
  void previewRequested(const QString &html);

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void textChanged();
  void updateStep();

  ChatSettings *m_settings;
  Sender *m_sender;
  QWidget *m_frame;       // Picture1
  QWidget *m_titleStrip;  // Picture4
  QLabel *m_title;        // Label7
  QStackedLayout *m_stack;
  QPlainTextEdit *m_text;      // RichTextBox1
  QWidget *m_waiting;          // Picture2
  QLabel *m_waitingTitle;      // Label4
  QLabel *m_waitingText;       // Label6
  QProgressBar *m_waitingBar;  // ProgressBar1
  QWidget *m_buttonPanel;      // Picture5
  QLabel *m_count;             // Label9
  QProgressBar *m_meter;       // ProgressBar2
  QTimer m_stepTimer;
  int m_step = -1;  // the waiting panel's step while an update runs
};
