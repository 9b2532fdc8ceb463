#pragma once

#include "foundation/windows/skinnable.h"

#include <QWidget>

class ChatSettings;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Sender;

// "New Away Message..": the member types a title and a message, may keep
// it among the saved away messages, and goes away with it. Shown modal
// over its owner without blocking; closing destroys it.
class ChatNewAway : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  ChatNewAway(ChatSettings *settings, Sender *sender, QWidget *owner = nullptr);

  void DoSkin() override;
  // From the menu and the toolbar: modal over the program's windows.
  void OpenModal();
  // From the settings window's away page: not modal, and the message is
  // kept unless the member clears "Save Message?".
  void OpenFromSettings();
  // "Finished" and "Cancel".
  void Finished();
  void Cancel();

  QLineEdit *titleBox() const { return m_title; }
  QPlainTextEdit *messageBox() const { return m_message; }
  QCheckBox *saveBox() const { return m_save; }

 Q_SIGNALS:
  // The saved away messages changed ("away.dat" was rewritten).
  void awayMessagesChanged();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  ChatSettings *m_settings;
  Sender *m_sender;
  QWidget *m_frame;           // Picture1
  QWidget *m_topStrip;        // Picture2
  QLabel *m_heading;          // Label7
  QLabel *m_nameLabel;        // Label1
  QLineEdit *m_title;         // Text1
  QLabel *m_messageLabel;     // Label2
  QPlainTextEdit *m_message;  // Text2
  QCheckBox *m_save;          // Check1
  QWidget *m_bottomStrip;     // Picture3
};
