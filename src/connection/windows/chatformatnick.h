#pragma once

#include "foundation/windows/skin.h"
#include "foundation/windows/skinnable.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ChatSettings;
class QLabel;
class QLineEdit;
class QPushButton;
class SavedAccountList;
class Sender;
class Session;

// "Edit My Nickname..": the member re-spells the own nick in other letter
// case. The new spelling counts at once, here and in the saved accounts,
// without waiting for the server. Deletes itself on close.
class ChatFormatNick : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // The saved accounts, loaded when they are not; may give null.
  using AccountsSource = std::function<SavedAccountList *()>;

  ChatFormatNick(Session *session, Sender *sender, AccountsSource accounts,
                 ChatSettings *settings = nullptr, QWidget *parent = nullptr);

  void DoSkin() override;

 Q_SIGNALS:
  void closed();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void format();

  Session *m_session;
  Sender *m_sender;
  Skin::DialogFrame m_frame;
  QLabel *m_label = nullptr;
  AccountsSource m_accounts;
  ChatSettings *m_settings;
  QLineEdit *m_nick = nullptr;
  QPushButton *m_format = nullptr;
};
