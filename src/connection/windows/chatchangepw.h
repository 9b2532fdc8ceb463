#pragma once

#include <QPointer>
#include <QWidget>

class ChatSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class ServerLink;

// "Change Password.": the current and a new password go to the server,
// which answers with the stored password later; this window waits for
// nothing and closes once the message is sent. Deletes itself on close.
class ChatChangePW : public QWidget {
  Q_OBJECT
 public:
  explicit ChatChangePW(ServerLink *link, ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  Q_INVOKABLE void DoSkin();

 Q_SIGNALS:
  // The window closed, whoever closed it: the menu's check mark goes.
  void closed();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void change();

  QPointer<ServerLink> m_link;
  ChatSettings *m_settings;
  QLineEdit *m_old = nullptr;
  QLineEdit *m_new = nullptr;
};
