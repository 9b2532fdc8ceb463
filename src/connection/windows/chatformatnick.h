#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class ChatSettings;
class QLineEdit;
class QPushButton;
class SavedAccountList;
class ServerLink;
class Session;

// "Edit My Nickname..": the member re-spells the own nick in other letter
// case. The new spelling counts at once, here and in the saved accounts,
// without waiting for the server. Deletes itself on close.
class ChatFormatNick : public QWidget {
  Q_OBJECT
 public:
  // The saved accounts, loaded when they are not; may give null.
  using AccountsSource = std::function<SavedAccountList *()>;

  ChatFormatNick(Session *session, ServerLink *link, AccountsSource accounts,
                 ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  Q_INVOKABLE void DoSkin();

 Q_SIGNALS:
  void closed();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void format();

  Session *m_session;
  QPointer<ServerLink> m_link;
  AccountsSource m_accounts;
  ChatSettings *m_settings;
  QLineEdit *m_nick = nullptr;
  QPushButton *m_format = nullptr;
};
