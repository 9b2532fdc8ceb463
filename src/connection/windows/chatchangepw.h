#pragma once

#include "foundation/windows/skin.h"
#include "foundation/windows/skinnable.h"

#include <QPointer>
#include <QWidget>

class ChatSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class Sender;

// "Change Password.": the current and a new password go to the server,
// which answers with the stored password later; this window waits for
// nothing and closes once the message is sent. Deletes itself on close.
class ChatChangePW : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  explicit ChatChangePW(Sender *sender, ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  void DoSkin() override;

 Q_SIGNALS:
  // The window closed, whoever closed it: the menu's check mark goes.
  void closed();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void change();

  Sender *m_sender;
  Skin::DialogFrame m_frame;
  QList<QLabel *> m_labels;
  ChatSettings *m_settings;
  QLineEdit *m_old = nullptr;
  QLineEdit *m_new = nullptr;
};
