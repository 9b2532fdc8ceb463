#pragma once

#include "connection/accounthandlers.h"
#include "connection/windows/chatchangeemail.h"
#include "connection/windows/chatchangepw.h"
#include "connection/windows/chatformatnick.h"
#include "connection/windows/chatregister.h"
#include "foundation/windows/noticequeue.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include <functional>

class ChatSettings;

class SavedAccountList;
class Sender;
class Session;

// The account windows of one run (password change, account details, nick
// letter case, sign-up form) and what the server's account and sign-up
// messages do with them. Boxes never block: each is opened and what follows
// it runs when it closes.
class AccountWindows : public QObject, public AccountReplies {
  Q_OBJECT
 public:
  struct Context {
    Sender *sender = nullptr;
    Session *session = nullptr;
    ChatSettings *settings = nullptr;  // may be null: first-run theme
    // The login window's saved accounts, loaded first when they are not.
    std::function<SavedAccountList *()> accounts;
    // The login window's storing of a registered account (row selected,
    // "&Login").
    std::function<void(const QString &nick, const QString &password)> storeRegisteredAccount;
  };

  // The dialogs whose main-window item carries a check mark.
  enum class Dialog { ChangePassword, FormatNick, Details };

  explicit AccountWindows(Context context, QObject *parent = nullptr);
  ~AccountWindows() override;

  // Menu items: each opens its window, or closes it when it is open, and
  // reports the new check mark through menuMarkChanged.
  void changepassword();
  void formatnickname();
  // Closes the details form when visible; otherwise asks the server for the
  // details, whose answer opens the form.
  void mnueditemail();
  // "/format": opens the nick dialog (or brings it up).
  void ShowFormatNick();
  // The dialogs, made hidden (or the one that exists), for a menu that
  // shows and closes them itself.
  ChatChangePW *createChangePassword();
  ChatFormatNick *createFormatNick();

  // A sign-up connection is up: the form is prepared and shown.
  void StartSignUp();
  // The connection ended: the form is hidden but stays loaded.
  void hideRegister();
  // The login window's Cancel: unloaded, the connection left alone.
  void unloadRegister();
  bool registerShown() const;

  ChatRegister *registerWindow() const { return m_register; }
  ChatChangePW *changePasswordWindow() const { return m_changePw; }
  ChatChangeEmail *detailsWindow() const { return m_details; }
  ChatFormatNick *formatNickWindow() const { return m_formatNick; }
  // The box of the sign-up's answers on screen, while there is one; later
  // answers wait for it.
  QMessageBox *pendingBox() const { return m_signUpBoxes.current(); }

  void ShowAccountDetails(const QString &email, const QString &realName, const QString &website) override;
  void AccountDetailsSaved(const QString &text) override;
  void RegisterNickUnknown(const QString &nick, const QString &message) override;
  void RegisterFailed(const QString &text) override;
  void RegisterSucceeded(const QString &message, const std::optional<Credentials> &credentials) override;

 Q_SIGNALS:
  // A dialog opened or closed: its item's new check mark.
  void menuMarkChanged(AccountWindows::Dialog dialog, bool checked);
  // The sign-up was given up (form cancelled, or "No" to the unknown nick):
  // the session is to end the connection, and the login button and account
  // list are to be reset and enabled.
  void loginReset();
  // A dialog or the form was made; it joins the program's windows.
  void windowCreated(QWidget *window);

 private:
  ChatRegister *loadRegister();
  void endSignUp();

  Context m_context;
  QPointer<ChatChangePW> m_changePw;
  QPointer<ChatChangeEmail> m_details;
  QPointer<ChatFormatNick> m_formatNick;
  QPointer<ChatRegister> m_register;
  // The sign-up's answers come after the member pressed Login or Create
  // Account, not while typing: they take the keyboard, so Enter answers them
  // rather than pressing Login again.
  NoticeQueue m_signUpBoxes{nullptr, NoticeQueue::Look::Asked};
  NoticeQueue m_savedBoxes;
};
