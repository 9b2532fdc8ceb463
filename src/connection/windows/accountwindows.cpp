/*
 * Opens, tracks and closes the account windows, and turns the server's account and sign-up answers
 * into windows and boxes. Each window is made on first need, announced through windowCreated and
 * held in a QPointer, which turns null when the window is deleted, so the next request makes a new
 * one. The windows' closed() signals come back here as cleared menu marks, while the sign-up
 * form's cancelled() becomes loginReset. What follows a sign-up box runs in its callback, after
 * the server's message has been handled.
 */
#include "connection/windows/accountwindows.h"

#include "connection/windows/chatchangeemail.h"
#include "connection/windows/chatchangepw.h"
#include "connection/windows/chatformatnick.h"
#include "connection/windows/chatregister.h"
#include "connection/outsession.h"
#include "connection/savedaccounts.h"
#include "connection/sender.h"

#include <QMessageBox>

AccountWindows::AccountWindows(Context context, QObject *parent)
    : QObject(parent), m_context(std::move(context)) {}

// The windows are made without a parent, so nothing else here deletes them; a pointer already null
// is harmless to delete. The form is disconnected first so that a cancelled() raised during its
// destruction cannot emit loginReset from a half-destroyed object.
AccountWindows::~AccountWindows() {
  delete m_changePw;
  delete m_details;
  delete m_formatNick;
  if (m_register) {
    m_register->disconnect(this);
    delete m_register;
  }
}

ChatChangePW *AccountWindows::createChangePassword() {
  if (!m_changePw) {
    m_changePw = new ChatChangePW(m_context.sender, m_context.settings);
    Q_EMIT windowCreated(m_changePw);
    // Connected once per window, at creation, so however the window is closed the mark is cleared
    // exactly here.
    connect(m_changePw, &ChatChangePW::closed, this,
            [this] { Q_EMIT menuMarkChanged(Dialog::ChangePassword, false); });
  }
  return m_changePw;
}

ChatFormatNick *AccountWindows::createFormatNick() {
  if (!m_formatNick) {
    m_formatNick =
        new ChatFormatNick(m_context.session, m_context.sender, m_context.accounts, m_context.settings);
    Q_EMIT windowCreated(m_formatNick);
    connect(m_formatNick, &ChatFormatNick::closed, this,
            [this] { Q_EMIT menuMarkChanged(Dialog::FormatNick, false); });
  }
  return m_formatNick;
}

void AccountWindows::changepassword() {
  // Tests existence and not visibility: a dialog made hidden by createChangePassword() counts as
  // open too. The mark is cleared through closed().
  if (m_changePw) {
    m_changePw->close();
    return;
  }
  createChangePassword()->show();
  Q_EMIT menuMarkChanged(Dialog::ChangePassword, true);
}

void AccountWindows::formatnickname() {
  if (m_formatNick) {
    m_formatNick->close();
    return;
  }
  ShowFormatNick();
}

void AccountWindows::ShowFormatNick() {
  ChatFormatNick *dialog = createFormatNick();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  Q_EMIT menuMarkChanged(Dialog::FormatNick, true);
}

void AccountWindows::mnueditemail() {
  // Unlike the other two menu items this tests visibility, and opening takes a round trip: the
  // request goes out here and ShowAccountDetails() makes the form when the answer comes. The mark
  // is therefore set before there is a window.
  if (m_details && m_details->isVisible()) {
    m_details->close();
    return;
  }
  const OutMessage m = out::AccountGetDetails();
  if (m_context.sender) m_context.sender->SendPacket(m);
  Q_EMIT menuMarkChanged(Dialog::Details, true);
}

void AccountWindows::ShowAccountDetails(const QString &email, const QString &realName,
                                        const QString &website) {
  // A form that is already open is reused, and its boxes are overwritten with the new values.
  if (!m_details) {
    m_details = new ChatChangeEmail(m_context.sender, m_context.settings);
    Q_EMIT windowCreated(m_details);
    connect(m_details, &ChatChangeEmail::closed, this,
            [this] { Q_EMIT menuMarkChanged(Dialog::Details, false); });
  }
  m_details->ShowAccountDetails(email, realName, website);
}

void AccountWindows::AccountDetailsSaved(const QString &text) {
  ShowSuccess(m_savedBoxes, text);
  if (m_details) m_details->close();
  // Closing the form has already cleared the mark through closed(); this covers the case where no
  // form exists but mnueditemail() had set it.
  Q_EMIT menuMarkChanged(Dialog::Details, false);
}

ChatRegister *AccountWindows::loadRegister() {
  if (!m_register) {
    m_register = new ChatRegister(m_context.sender, m_context.settings);
    Q_EMIT windowCreated(m_register);
    connect(m_register, &ChatRegister::cancelled, this, &AccountWindows::endSignUp);
  }
  return m_register;
}

void AccountWindows::StartSignUp() {
  ChatRegister *form = loadRegister();
  // The form is reused between sign-ups, so it is prepared again each time before it is shown.
  form->PrepareUserReg();
  form->show();
  form->raise();
  form->activateWindow();
}

void AccountWindows::hideRegister() {
  if (m_register && m_register->isVisible()) m_register->hide();
}

void AccountWindows::unloadRegister() {
  if (m_register) m_register->unload();
}

bool AccountWindows::registerShown() const {
  return m_register && m_register->isVisible();
}

void AccountWindows::endSignUp() {
  Q_EMIT loginReset();
}

// The callback runs after this function has returned, so it holds its own copy of the nick. "Yes"
// goes on to the form, loading it if needed; any other answer gives up the sign-up.
void AccountWindows::RegisterNickUnknown(const QString &nick, const QString &message) {
  m_signUpBoxes.show({.title = QStringLiteral("Nickname not registered!"),
                      .text = message,
                      .icon = QMessageBox::Question,
                      .buttons = QMessageBox::Yes | QMessageBox::No,
                      .then =
                          [this, nick](QMessageBox::StandardButton answer) {
                            if (answer == QMessageBox::Yes) {
                              loadRegister()->ShowRegistrationFor(nick);
                              return;
                            }
                            endSignUp();
                          },
                      .subject = nick});
}

void AccountWindows::RegisterFailed(const QString &text) {
  m_signUpBoxes.show({.title = QStringLiteral("Account Creation Error!"),
                      .text = text,
                      .icon = QMessageBox::Critical,
                      .then = [this](QMessageBox::StandardButton) {
                        // Checked when the box closes, since the form may have been hidden or
                        // deleted while the box was up.
                        if (m_register && m_register->isVisible()) m_register->RejectNick();
                      }});
}

void AccountWindows::RegisterSucceeded(const QString &message,
                                       const std::optional<Credentials> &credentials) {
  m_signUpBoxes.show(
      {.title = QStringLiteral("Registration Success!"),
       .text = message,
       .icon = QMessageBox::Information,
       .then =
           [this, credentials](QMessageBox::StandardButton) {
             // Without credentials the box is only information: the form stays loaded and nothing
             // is stored. With them, the form is unloaded before the account is handed to the
             // login window.
             if (!credentials) return;
             unloadRegister();
             if (m_context.storeRegisteredAccount)
               m_context.storeRegisteredAccount(credentials->nick, credentials->password);
           },
       .subject = credentials ? credentials->nick + u'\n' + credentials->password : QString()});
}
