/*
 * Checks the login window, the dialog for adding or changing an account and the server message
 * window, without any server. A LoginRig writes the stored accounts, lets the test adjust session,
 * settings or secrets, and then opens the window, which reads them. From there tests press the
 * login button and watch the signals for connecting, cancelling and leaving, with the button's
 * caption telling which state the window is in. Nothing answers those signals, so tests call the
 * window's own reset methods where a finished or refused attempt is needed. The last test covers
 * which links may be opened and what a notice may load.
 */
#include "connection/windows/chatlogin.h"

#include "connection/windows/chatnewuser.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/linkpolicy.h"
#include "foundation/windows/safebrowser.h"
#include "connection/secretstore.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

TEST(ChatLogin, OpensWithItsCaptionAndVersion) {
  // Created without a session, settings or secret store, so the window has to open without them.
  ChatLogin login;
  login.show();
  EXPECT_EQ(login.windowTitle(), QStringLiteral("Tavemo Chat Login."));
  auto *version = login.findChild<QLabel *>(QStringLiteral("Label6"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("Version: 6.1.0"));
  EXPECT_EQ(ClientVersionText(), QStringLiteral("6.1.0"));
}

namespace {

// One stored account: the name, then the codes 2 and 3. Several accounts are given by joining such
// records.
QString rec(const char *name) {
  return QString::fromLatin1(name) + QChar(2) + QChar(3);
}
QString storedAccounts() {
  return SettingsStore::read(QStringLiteral("Users"), SavedAccountList::storeKey());
}

// A login window over a fresh data folder with the given saved accounts.
struct LoginRig {
  TempHome home;
  // The window gets pointers to the three members below, which therefore stand before it: it is
  // destroyed first, while they still exist.
  MemorySecretStore secrets;
  Session session;
  ChatSettings settings{&session, nullptr};
  // A pointer, because the window may be built only after the stored text is written and the hook
  // has run, which is too late for a plain member.
  std::unique_ptr<ChatLogin> login;

  // The hook runs after the accounts are written and before the window exists, so it can set up a
  // lost connection or a locked keyring that the window finds on opening. It must not use login,
  // which is still null at that point.
  explicit LoginRig(const QString &stored, std::function<void(LoginRig &)> before = {}) {
    SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(), stored);
    if (before) before(*this);
    login = std::make_unique<ChatLogin>(&session, &settings, &secrets);
    login->show();
  }
  // Reads the visible list from top to bottom, so the placeholder row is part of the result.
  QStringList names() const {
    QStringList out;
    for (int i = 0; i < login->accountList()->topLevelItemCount(); ++i)
      out << login->accountList()->topLevelItem(i)->text(0);
    return out;
  }
  // Makes the row current without a mouse event. Rows count from 0, and the placeholder comes
  // after the accounts: with Ann and Bob saved it is row 2.
  void click(int row) { login->accountList()->setCurrentItem(login->accountList()->topLevelItem(row)); }
};

}  // namespace

TEST(ChatLogin, ListsTheSavedAccountsThenThePlaceholderAndTheCaptionFollowsTheRow) {
  LoginRig rig(rec("Ann") + rec("Bob"));
  EXPECT_EQ(rig.names(), (QStringList{"Ann", "Bob", "*New_User*"}));
  EXPECT_EQ(rig.login->accountList()->columnCount(), 1);  // no password column
  // The first account is selected on opening, so the button starts as a login. With no account
  // saved the placeholder takes row 0, and the button starts as a sign-up.
  EXPECT_EQ(rig.login->selectedRow(), 0);
  EXPECT_EQ(rig.login->caption(), QStringLiteral("&Login"));

  rig.click(2);
  EXPECT_EQ(rig.login->caption(), QStringLiteral("&Sign Up Now!!"));
  EXPECT_EQ(rig.login->loginButton()->toolTip(), QStringLiteral("Press to sign up!"));
  rig.click(1);
  EXPECT_EQ(rig.login->caption(), QStringLiteral("&Login"));

  LoginRig empty{QString()};
  EXPECT_EQ(empty.names(), QStringList{"*New_User*"});
  EXPECT_EQ(empty.login->caption(), QStringLiteral("&Sign Up Now!!"));
}

TEST(ChatLogin, RemovingAnAccountRecomputesTheCaptionAndTheLastRemovalPersists) {
  LoginRig rig(rec("Ann"));
  rig.click(0);
  QMenu *menu = rig.login->accountMenu();
  QAction *remove = menu->findChild<QAction *>(QStringLiteral("removeacc"));
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  // The selection moves to the row that took the removed one's place, here the placeholder, and
  // the caption has to follow without a click.
  EXPECT_EQ(rig.names(), QStringList{"*New_User*"});
  EXPECT_EQ(rig.login->selectedRow(), 0);
  EXPECT_EQ(rig.login->caption(), QStringLiteral("&Sign Up Now!!"));
  // The placeholder can never be removed, and a press now asks about signing up.
  remove->trigger();
  EXPECT_EQ(rig.names(), QStringList{"*New_User*"});

  QSignalSpy exit(rig.login.get(), &ChatLogin::exitRequested);
  // Closing the window both asks the program to exit and writes the list. The settings began with
  // Ann's record, so its absence afterwards shows that a list without accounts is written too,
  // rather than skipped.
  rig.login->close();
  EXPECT_EQ(exit.count(), 1);
  EXPECT_EQ(storedAccounts(), QString());
}

TEST(ChatLogin, TheCountdownRunsAfterALostConnectionAndAPressStopsItWithTheListUsable) {
  // Shortens the clock's waits to a thousandth so the countdown ends within the test.
  Clock::setScale(0.001);
  // The state left by a lost connection: a nick, the wish to reconnect and the member's setting.
  // The nick is lower case on purpose, as "bob" must select the saved "Bob" in row 1.
  auto lost = [](LoginRig &r) {
    r.session.MyNick = QStringLiteral("bob");
    r.session.ReconnectWanted = true;
    r.session.AutoReconnectFlag = true;
    r.settings.autoreconnect = 1;
  };
  {
    LoginRig rig(rec("Ann") + rec("Bob"), lost);
    ASSERT_TRUE(
        waitUntil([&] { return rig.login->caption().startsWith(QStringLiteral("Auto Reconnect (")); }));
    EXPECT_EQ(rig.login->selectedRow(), 1);
    // The list is locked during the count so that the account cannot change under it. A press
    // stops the count, clears the wish to reconnect and unlocks the list, but does not log in by
    // itself.
    EXPECT_FALSE(rig.login->accountList()->isEnabled());
    rig.login->loginButton()->click();
    EXPECT_FALSE(rig.login->countdownRunning());
    EXPECT_FALSE(rig.session.ReconnectWanted);
    EXPECT_EQ(rig.login->caption(), QStringLiteral("&Login"));
    EXPECT_TRUE(rig.login->accountList()->isEnabled());
  }
  {
    // Left alone, the count ends in a login as the member's account.
    LoginRig rig(rec("Ann") + rec("Bob"), lost);
    // With a password in the row, the login at the end of the count needs no prompt, which would
    // otherwise hold back the signal.
    rig.login->accounts().update(1, QStringLiteral("Bob"), QStringLiteral("pw"));
    QSignalSpy connect(rig.login.get(), &ChatLogin::connectRequested);
    ASSERT_TRUE(waitUntil([&] { return connect.count() == 1; }));
    EXPECT_EQ(rig.login->caption(), QStringLiteral("Cancel"));
    EXPECT_EQ(rig.login->selectedAccount()->name, QStringLiteral("Bob"));
  }
  {
    // With the member's setting off the check waits, and runs once it is on.
    LoginRig rig(rec("Bob"), [&](LoginRig &r) {
      lost(r);
      r.settings.autoreconnect = 0;
    });
    // The condition is never true, so this just keeps the event loop running for the given time. A
    // countdown started by mistake would show in the caption afterwards.
    waitUntil([] { return false; }, 20);
    EXPECT_EQ(rig.login->caption(), QStringLiteral("&Login"));
    EXPECT_TRUE(rig.login->reconnectCheckOn());
    // Changing the setting on the open window is enough to start the count, because the check was
    // kept waiting and not dropped.
    rig.settings.setCheck(&ChatSettings::autoreconnect, 1);
    ASSERT_TRUE(waitUntil([&] { return rig.login->countdownRunning(); }));
  }
  // The scale is shared by the whole program, so it is put back for the tests that follow.
  Clock::setScale(1);
}

TEST(ChatLogin, AnAccountWithoutAStoredPasswordAsksForItMasked) {
  // With the secret store unavailable the saved account has a name but no password.
  LoginRig rig(rec("Ann"), [](LoginRig &r) { r.secrets.available = false; });
  QSignalSpy connect(rig.login.get(), &ChatLogin::connectRequested);
  // The password is looked up in the background. Pressing the button before the lookup has ended
  // would test the waiting state and not the missing password.
  ASSERT_TRUE(waitUntil([&] { return !rig.login->accounts().passwordPending(0); }));
  rig.login->loginButton()->click();
  auto *prompt = qobject_cast<QInputDialog *>(rig.login->pendingPrompt());
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->textEchoMode(), QLineEdit::Password);
  // Nothing may be requested while the question is open. Accepting it goes on with the same login,
  // so one press and one answer give one signal, and the typed password is kept in the row.
  EXPECT_EQ(connect.count(), 0);
  prompt->setTextValue(QStringLiteral("typed-pw"));
  prompt->accept();
  EXPECT_EQ(connect.count(), 1);
  EXPECT_EQ(rig.login->caption(), QStringLiteral("Cancel"));
  EXPECT_EQ(rig.login->selectedAccount()->password, QStringLiteral("typed-pw"));
}

// Enter on the login window presses the login button, whatever its caption
// says, as a click does: on the placeholder it asks about signing up, on an
// account it logs in, during the attempt it cancels it. The keypad's Enter
// too; with Ctrl held it does nothing.
TEST(ChatLogin, EnterPressesTheLoginButtonWhateverItsCaption) {
  LoginRig rig(rec("Ann"));
  // A known password keeps the prompt out of the way, so Enter leads straight to the connect
  // signal.
  rig.login->accounts().update(0, QStringLiteral("Ann"), QStringLiteral("pw"));
  QSignalSpy connect(rig.login.get(), &ChatLogin::connectRequested);
  QSignalSpy cancel(rig.login.get(), &ChatLogin::cancelRequested);
  QTreeWidget *list = rig.login->accountList();

  // Goes first, while no attempt is running: a login started here would already raise the count to
  // 1 and spoil the next check.
  QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(connect.count(), 0);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(connect.count(), 1);
  EXPECT_EQ(connect.at(0).at(0).value<ConnectPurpose>(), ConnectPurpose::Login);
  EXPECT_EQ(rig.login->caption(), QStringLiteral("Cancel"));
  // Sent to the window itself and not to the list, so both ways in are covered. The caption is
  // "Cancel" by now, hence the press raises the cancel signal and the connect count stays at 1.
  QTest::keyClick(rig.login.get(), Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(cancel.count(), 1);
  EXPECT_EQ(connect.count(), 1);

  // No connection code is attached to end the attempt, so the controls are released by hand before
  // another row is chosen.
  rig.login->EnableLoginControls();
  rig.click(1);
  ASSERT_EQ(rig.login->caption(), QStringLiteral("&Sign Up Now!!"));
  QTest::keyClick(list, Qt::Key_Return);
  auto *question = qobject_cast<QMessageBox *>(rig.login->pendingPrompt());
  ASSERT_NE(question, nullptr) << "no sign-up question";
  EXPECT_EQ(question->windowTitle(), QStringLiteral("Aready a Tavemo Member?"));
}

// After the server refused a password the next login asks for it instead of
// sending it again: a password kept for this run every time until one is
// accepted, a saved one once, the typed one replacing it.
TEST(ChatLogin, ARefusedPasswordIsAskedForInsteadOfSentAgain) {
  for (const bool saved : {false, true}) {
    SCOPED_TRACE(saved ? "saved in the keyring" : "typed for this run");
    LoginRig rig(rec("Ann"), [saved](LoginRig &r) {
      // The two rounds differ here: a working store holds "old-pw" for Ann, while an unavailable
      // one makes the test type the first password.
      r.secrets.available = saved;
      if (saved) r.secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("Ann")), "old-pw");
    });
    QSignalSpy connect(rig.login.get(), &ChatLogin::connectRequested);
    ASSERT_TRUE(waitUntil([&] { return !rig.login->accounts().passwordPending(0); }));
    // Answers the open prompt and returns its label, or an empty text when there is no prompt. The
    // label is read first because closing the prompt leads to its deletion.
    auto promptFor = [&](const QString &typed, bool accept) {
      auto *prompt = qobject_cast<QInputDialog *>(rig.login->pendingPrompt());
      if (!prompt) return QString();
      const QString label = prompt->labelText();
      prompt->setTextValue(typed);
      accept ? prompt->accept() : prompt->reject();
      // Deletes the closed prompt now, without waiting for the event loop, so that pendingPrompt()
      // cannot hand back the old one at the next press.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return label;
    };
    // What the window goes through after a refusal: the password is marked as refused, then button
    // and list are made ready again. The name comes as "ann" and must match the saved "Ann".
    auto refusedAndBack = [&] {
      rig.login->PasswordRefused(QStringLiteral("ann"));
      rig.login->ResetLoginButton();
      rig.login->EnableLoginControls();
    };

    rig.login->loginButton()->click();
    // The saved password goes out without a question, the other one has to be typed first. Either
    // way exactly one login has been requested before the refusal.
    if (!saved) promptFor(QStringLiteral("first-pw"), true);
    ASSERT_EQ(connect.count(), 1);
    refusedAndBack();

    rig.login->loginButton()->click();
    EXPECT_EQ(connect.count(), 1) << "the refused password went out again";
    // The prompt is accepted in the saved round and cancelled in the other, so one loop covers
    // both answers.
    const QString asked = promptFor(QStringLiteral("second-pw"), !saved ? false : true);
    EXPECT_TRUE(asked.contains(QStringLiteral("refused"))) << asked.toStdString();
    if (saved) {
      EXPECT_TRUE(asked.contains(QStringLiteral("replaces"))) << asked.toStdString();
      EXPECT_EQ(connect.count(), 2);
      EXPECT_EQ(rig.login->selectedAccount()->password, QStringLiteral("second-pw"));
      // Saving the list carries the typed password into the secret store, where it overwrites
      // "old-pw".
      rig.login->accounts().SaveAccountList();
      EXPECT_EQ(rig.secrets.secrets.value(SavedAccountList::secretKey(QStringLiteral("Ann"))), "second-pw");
      // Asked once: the next login sends the new one.
      rig.login->ResetLoginButton();
      rig.login->loginButton()->click();
      EXPECT_EQ(rig.login->pendingPrompt(), nullptr);
      EXPECT_EQ(connect.count(), 3);
    } else {
      // Cancelled: still nothing sent, and the next login asks again.
      EXPECT_EQ(connect.count(), 1);
      rig.login->loginButton()->click();
      promptFor(QStringLiteral("third-pw"), true);
      EXPECT_EQ(connect.count(), 2);
      EXPECT_EQ(rig.login->selectedAccount()->password, QStringLiteral("third-pw"));
    }
  }
}

TEST(ChatNewUser, AddsUpdatesAndRefusesAsTheNameSays) {
  LoginRig rig(rec("Ann"));
  rig.login->accounts().update(0, QStringLiteral("Ann"), QStringLiteral("annpw"));
  // Row 1 is the placeholder, so the dialog opens empty and in the mode for a new account.
  rig.click(1);
  rig.login->showNewUser();
  ChatNewUser *dialog = rig.login->newUserDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->passwordBox()->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(dialog->storeButton()->isEnabled());

  // The typed name is compared with the saved ones on every change, ignoring case. "aNN" finds
  // Ann, switches to updating and fills in her password. One more letter makes it a new name and
  // empties the box again, so her password cannot end up in another account.
  dialog->userNameBox()->setText(QStringLiteral("aNN"));
  EXPECT_EQ(dialog->storeButton()->text(), QStringLiteral("Update Account"));
  EXPECT_EQ(dialog->passwordBox()->text(), QStringLiteral("annpw"));
  dialog->userNameBox()->setText(QStringLiteral("aNNe"));
  EXPECT_EQ(dialog->storeButton()->text(), QStringLiteral("Create Account"));
  EXPECT_TRUE(dialog->passwordBox()->text().isEmpty());

  // Codes 2 and 3 cannot be typed.
  for (QLineEdit *box : {dialog->userNameBox(), dialog->passwordBox()}) {
    QString bad = QStringLiteral("a") + QChar(3) + QStringLiteral("b");
    int pos = 0;
    EXPECT_EQ(box->validator()->validate(bad, pos), QValidator::Invalid);
  }

  // The name is cleaned as it is set: the space becomes "_" and the "@" is dropped, which gives
  // "new_one". The new account goes to the top and is selected, moving Ann to row 1.
  dialog->userNameBox()->setText(QStringLiteral("new one@"));
  dialog->passwordBox()->setText(QStringLiteral("secret"));
  dialog->storeButton()->click();
  EXPECT_EQ(rig.names(), (QStringList{"new_one", "Ann", "*New_User*"}));
  EXPECT_EQ(rig.login->selectedRow(), 0);
  EXPECT_EQ(rig.login->caption(), QStringLiteral("&Login"));
  EXPECT_EQ(rig.login->accounts().rows()[0].password, QStringLiteral("secret"));

  // Modify opens the dialog for the selected account, in update mode.
  rig.click(1);
  rig.login->showNewUser(QStringLiteral("Ann"));
  dialog = rig.login->newUserDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->storeButton()->text(), QStringLiteral("Update Account"));
  // A change of case still means the same account, so the row keeps its place and takes both the
  // new spelling and the new password.
  dialog->userNameBox()->setText(QStringLiteral("ANN"));
  dialog->passwordBox()->setText(QStringLiteral("changed"));
  dialog->storeButton()->click();
  EXPECT_EQ(rig.login->accounts().rows()[1], (SavedAccount{"ANN", "changed"}));
}

TEST(ChatSrvMSG, ANewNoticeReplacesTheOldAndNothingIsFetched) {
  ChatSrvMSG window;
  window.ShowServerText(QStringLiteral("<b>first</b>"));
  window.ShowServerText(QStringLiteral("<p>second <img src='http://127.0.0.1:1/x.png'></p>"));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Server Message."));
  EXPECT_TRUE(window.view()->toPlainText().contains(QStringLiteral("second")));
  EXPECT_FALSE(window.view()->toPlainText().contains(QStringLiteral("first")));
  // The view must not follow links by itself, or a click would load the target into the notice
  // window.
  EXPECT_FALSE(window.view()->openLinks());
  // What a page names is never read: a picture shows as the placeholder.
  EXPECT_EQ(window.view()
                ->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/passwd")))
                .value<QImage>(),
            SafeBrowser::placeholderImage());
  // A null text also counts as a new notice and clears the previous one.
  window.ShowServerText(QString());
  EXPECT_TRUE(window.view()->toPlainText().isEmpty());

  // The decision depends on the scheme: web, mail and ftp links may be opened, while local files,
  // scripts and the "tav" scheme are refused.
  const struct {
    const char *url;
    bool open;
  } links[] = {{"https://a.example/", true}, {"http://a.example/", true},   {"mailto:x@y.z", true},
               {"ftp://a.example/f", true},  {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
               {"tav://room", false}};
  for (const auto &l : links)
    EXPECT_EQ(IsOpenableLink(QUrl(QString::fromLatin1(l.url))), l.open) << l.url;
}
