/*
 * Drives the account windows (password change, details, nick format, sign-up) through a real
 * client connection to a scripted server and checks what goes over the wire and what is kept. A
 * test builds a Rig, opens a window through AccountWindows, types or clicks in it, then compares
 * the next message the server receives, given as two type numbers and a payload. Replies sent from
 * the script come back through the dispatcher to the same windows. Menu marks, stored rows and
 * login resets land in one shared event log, so their order can be compared too. Saved names are
 * checked in the settings store and passwords in the in-memory secret store. Boxes and closing
 * windows arrive through the event loop, so tests wait for them before going on.
 */
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatchangeemail.h"
#include "connection/windows/chatchangepw.h"
#include "connection/windows/chatformatnick.h"
#include "connection/windows/chatregister.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "foundation/colorscheme.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/themecolor.h"
#include "support/clientrig.h"
#include "support/scriptedserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The account windows wired to a client connected to a scripted server,
// with saved accounts in a private settings file and an in-memory keyring.
struct Rig {
  // Members are built from top to bottom and destroyed in reverse, so the order matters. The
  // private home must exist before anything touches the settings, the secret store before the
  // account list that keeps its address, and the link and session before the windows that point to
  // them.
  TempHome home;
  ScriptedServer server;
  ClientRig client;
  MemorySecretStore secrets;
  SavedAccountList accounts{&secrets};
  // A registered account is stored as the login window stores it, and the
  // row it went to is recorded.
  AccountWindows windows{{&client.link, &client.session, nullptr, [this] { return &accounts; },
                          [this](const QString &nick, const QString &password) {
                            // Logs the row index the account was stored at, so "stored:0" means
                            // the top row. The list does the storing as a side effect of building
                            // this text.
                            events << QStringLiteral("stored:%1")
                                          .arg(accounts.StoreRegisteredAccount(nick, password));
                          }}};
  QStringList events;

  // The handlers and signal connections are in place before connectTo, so no server message or
  // signal can arrive unheard. The version message is consumed here, which leaves later expectNext
  // calls to see just what the test itself causes.
  Rig() {
    registerAccountHandlers(client.dispatcher, windows);
    QObject::connect(&windows, &AccountWindows::menuMarkChanged, [this](AccountWindows::Dialog d, bool on) {
      // A dialog other than the first two is logged as "mnueditemail", so a new Dialog value needs
      // its own branch here or it will pass for the details window.
      const char *item = d == AccountWindows::Dialog::ChangePassword ? "changepassword"
                         : d == AccountWindows::Dialog::FormatNick   ? "formatnickname"
                                                                     : "mnueditemail";
      // The flag is written as a number: opening the password window logs "changepassword:1" and
      // closing it logs "changepassword:0".
      events << QStringLiteral("%1:%2").arg(QLatin1String(item)).arg(on);
    });
    // The session ends the connection when the sign-up is given up.
    QObject::connect(&windows, &AccountWindows::loginReset, [this] {
      client.connection.endAttempt();
      events << "loginReset";
    });
    accounts.load();
    // The nick format window starts from this nick, so its test depends on the five letters of
    // "alice".
    client.session.MyNick = "alice";
    client.connectTo(server.port());
    // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(server.expectNext(1, 4, "6.1.0"));
  }

  // Looks through the application's top-level windows until a visible message box has exactly this
  // title. The result is null when the wait runs out, so callers assert on it before touching the
  // box. Should two boxes share a title, the last one found wins.
  QMessageBox *waitForBox(const QString &title) {
    QMessageBox *found = nullptr;
    waitUntil([&] {
      for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->windowTitle() == title) found = box;
      }
      return found != nullptr;
    });
    return found;
  }
  // Returns the raw stored text rather than the list in memory, so a test can tell an account that
  // was written from one that is merely held in a row.
  QString stored() const {
    return SettingsStore::read(QStringLiteral("Users"), SavedAccountList::storeKey());
  }
};

// Builds one stored account: the name followed by the codes 2 and 3. Records simply follow one
// another, so two accounts read as rec("ALiCE") + rec("zed"). No password appears in them.
QString rec(const QString &name) {
  return name + QChar(2) + QChar(3);
}

// Finds a control by its object name at any depth below the window. An unknown name gives null, so
// renaming a control in a window breaks the tests that look it up here.
template <typename T>
T *child(QWidget *w, const char *name) {
  return w->findChild<T *>(QLatin1String(name));
}

// Fills in enough for the sign-up button to be enabled. Field 6 is left alone, as the form accepts
// it empty. The referral choice comes before field 7 because a choice can write its own prompt
// into that field, as "Website" does, and would overwrite the answer.
void fillValidForm(ChatRegister *form, const QString &nick) {
  form->txtInfo(0)->setText(nick);
  form->txtInfo(1)->setText("s3cret");
  form->txtInfo(2)->setText("s3cret");
  form->txtInfo(3)->setText("new@example.org");
  form->txtInfo(4)->setText("Newt");
  form->txtInfo(5)->setText("Bee");
  form->Location()->setCurrentText("Texas - Austin");
  form->Gender()->setCurrentText("Male");
  form->BMonth()->setCurrentText("3");
  form->BDay()->setCurrentText("07");
  form->BYear()->setCurrentIndex(0);
  form->Referal()->setCurrentText("Other");
  form->txtInfo(7)->setText("a friend");
  form->LineSpeed()->setCurrentText("T1");
}

}  // namespace

// The table pins the limits of the new password: "abcd" with 4 characters is refused, "abcde" with
// 5 is sent, and a 17th character is dropped. An empty old password is refused as well. The old
// one may contain ";" but the new one may not, so the last ";" of the payload is the divider.
TEST(AccountWindows, PasswordChangeSendsOldAndNewOrRefuses) {
  Rig rig;
  const struct {
    const char *oldPw, *typedNew;
    QByteArray sent;  // empty: refused with the box
  } cases[] = {
      {"old", "abcd", {}},
      {"", "abcde", {}},
      {"old", "abcde", "old;abcde"},
      {"o;d", "abcdefghijklmnop", "o;d;abcdefghijklmnop"},
      {"old", "ab;cdef", "old;abcdef"},  // ";" cannot be typed into the new one
      {"old", "abcdefghijklmnopq", "old;abcdefghijklmnop"},
  };
  for (const auto &c : cases) {
    rig.events.clear();
    rig.windows.changepassword();
    // The QPointer turns null once the dialog is deleted, which is how the end of the round
    // notices that the window is really gone and not just hidden.
    QPointer<ChatChangePW> dialog = rig.windows.changePasswordWindow();
    ASSERT_TRUE(dialog);
    auto *oldBox = child<QLineEdit>(dialog, "Text1");
    auto *newBox = child<QLineEdit>(dialog, "Text2");
    EXPECT_EQ(oldBox->echoMode(), QLineEdit::Password);
    EXPECT_EQ(newBox->echoMode(), QLineEdit::Password);
    oldBox->setText(c.oldPw);
    // Typed key by key so that the input filter sees the characters one at a time: in "ab;cdef"
    // the ";" is rejected and the rest goes through.
    QTest::keyClicks(newBox, c.typedNew);
    QTest::keyClick(newBox, Qt::Key_Return);
    if (c.sent.isEmpty()) {
      QMessageBox *box = rig.waitForBox("New Password");
      ASSERT_TRUE(box) << c.typedNew;
      box->accept();
      // A refusal leaves the dialog open for another try. It has to be closed before the next
      // round, which expects to open a new one.
      EXPECT_TRUE(dialog && dialog->isVisible());
      rig.windows.changepassword();  // the menu item closes it
    } else {
      EXPECT_TRUE(rig.server.expectNext(1, 3, c.sent)) << c.typedNew;
    }
    ASSERT_TRUE(waitUntil([&] { return !dialog; }));
    EXPECT_EQ(rig.events, (QStringList{"changepassword:1", "changepassword:0"}));
  }
  // Nothing went out for the refused ones.
  EXPECT_EQ(rig.server.countOf(1, 3), 4);
}

TEST(AccountWindows, DetailsOpenFromTheServerAndCloseWhenSaved) {
  Rig rig;
  // The menu item first asks the server for the details. The window is shown when the answer,
  // message 1/17, has arrived, hence the wait.
  rig.windows.mnueditemail();
  ASSERT_TRUE(rig.server.expectNext(1, 8, "get"));
  rig.server.send(1, 17,
                  "a@b.\x01"
                  "Ann Lee\x01"
                  "http://x\x01y");
  ASSERT_TRUE(
      waitUntil([&] { return rig.windows.detailsWindow() && rig.windows.detailsWindow()->isVisible(); }));
  ChatChangeEmail *form = rig.windows.detailsWindow();
  auto *email = child<QLineEdit>(form, "Text1");
  auto *change = child<QPushButton>(form, "Command2");
  EXPECT_EQ(email->text(), "a@b.");
  EXPECT_EQ(child<QLineEdit>(form, "Text2")->text(), "Ann Lee");
  EXPECT_EQ(child<QLineEdit>(form, "Text3")->text(), "http://x\x01y");
  EXPECT_FALSE(change->isEnabled());
  QTest::keyClick(email, Qt::Key_Return);  // disabled: nothing is sent
  QTest::keyClicks(email, "c");
  EXPECT_TRUE(change->isEnabled());
  // Return and the button each send the details once, which makes the two equal messages expected
  // below. Sending neither closes the window nor disables the button. The first of them directly
  // follows the "get", so the Return on the disabled button sent nothing.
  QTest::keyClick(email, Qt::Key_Return);
  change->click();
  EXPECT_TRUE(rig.server.expectNext(1, 7,
                                    "a@b.c\x01"
                                    "Ann Lee\x01"
                                    "http://x\x01y"));
  EXPECT_TRUE(rig.server.expectNext(1, 7,
                                    "a@b.c\x01"
                                    "Ann Lee\x01"
                                    "http://x\x01y"));
  EXPECT_TRUE(form->isVisible());

  // Taken while the form still exists, since the plain pointer is of no use after the box is
  // accepted and the form deletes itself.
  QPointer<ChatChangeEmail> guard = form;
  rig.server.send(1, 18, "Your details are saved.");
  QMessageBox *box = rig.waitForBox("Success!");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Your details are saved.");
  box->accept();
  EXPECT_TRUE(waitUntil([&] { return !guard; }));
  EXPECT_EQ(rig.events.first(), "mnueditemail:1");
  EXPECT_EQ(rig.events.last(), "mnueditemail:0");
}

TEST(AccountWindows, FormatNickChangesOnlyLetterCase) {
  Rig rig;
  // Each insert goes to the top, so the rows are Alice, then zed. The saved "Alice" differs in
  // case from the session's "alice" on purpose: the row must be found regardless of case.
  rig.accounts.insertTop("zed", "z");
  rig.accounts.insertTop("Alice", "alice-pass");
  rig.windows.formatnickname();
  QPointer<ChatFormatNick> dialog = rig.windows.formatNickWindow();
  auto *text = child<QLineEdit>(dialog, "Text1");
  auto *format = child<QPushButton>(dialog, "Command2");
  EXPECT_EQ(text->text(), "alice");
  EXPECT_EQ(text->cursorPosition(), 5);
  // The button is enabled while the text equals the current nick apart from case. The unchanged
  // "alice" counts as valid too, while another letter, an extra character or an empty box disables
  // it.
  const struct {
    const char *text;
    bool enabled;
  } cases[] = {{"alice", true}, {"ALICE", true}, {"alicf", false}, {"alice2", false}, {"", false}};
  for (const auto &c : cases) {
    text->setText(c.text);
    EXPECT_EQ(format->isEnabled(), c.enabled) << c.text;
    // Return must not get around the disabled button. A message sent here would turn up before
    // "ALiCE" and fail the expectNext below.
    if (!c.enabled) QTest::keyClick(text, Qt::Key_Return);
  }
  text->setText("ALiCE");
  QTest::keyClick(text, Qt::Key_Return);
  EXPECT_TRUE(rig.server.expectNext(1, 2, "ALiCE"));
  // The script sends no answer, so the session nick and the saved row change on sending and not on
  // a confirmation. The row keeps its password and its place, and the new spelling is written at
  // once.
  EXPECT_EQ(rig.client.session.MyNick, "ALiCE");
  EXPECT_EQ(rig.accounts.rows().at(0), (SavedAccount{"ALiCE", "alice-pass"}));
  EXPECT_EQ(rig.stored(), rec("ALiCE") + rec("zed"));
  EXPECT_TRUE(waitUntil([&] { return !dialog; }));
  EXPECT_EQ(rig.events, (QStringList{"formatnickname:1", "formatnickname:0"}));
}

TEST(AccountWindows, SignUpForAnUnknownNickIsStoredAndSaved) {
  Rig rig;
  // The nick ends at the first ";" and the rest is the question, so the second ";" remains part of
  // the text shown in the box.
  rig.server.send(3, 1, "Newbie;Newbie is not registered; register now?");
  QMessageBox *ask = rig.waitForBox("Nickname not registered!");
  ASSERT_TRUE(ask);
  EXPECT_EQ(ask->text(), "Newbie is not registered; register now?");
  ask->done(QMessageBox::Yes);
  ChatRegister *form = rig.windows.registerWindow();
  ASSERT_TRUE(form && form->isVisible());
  EXPECT_EQ(form->txtInfo(0)->text(), "Newbie");
  EXPECT_FALSE(form->CmdNext()->isEnabled());

  fillValidForm(form, "Newbie");
  form->txtInfo(6)->clear();
  ASSERT_TRUE(form->CmdNext()->isEnabled());
  form->CmdNext()->click();
  // Read from the form because the list of years is not fixed here; index 0 is the entry
  // fillValidForm picked.
  const QString year = form->BYear()->itemText(0);
  const QByteArray payload =
      "Newbie\x01s3cret\x01new@example.org\x01T1\x01Newt\x01"
      "Bee\x01\x01"
      "07\\3\\" +
      year.toLatin1() +
      "\x01Male\x01Other\x01"
      "a friend\x01Texas - Austin";
  ASSERT_TRUE(rig.server.expectNext(3, 1, payload));
  // One submission at a time: the button waits for the server's verdict.
  EXPECT_FALSE(form->CmdNext()->isEnabled());
  form->CmdNext()->click();

  rig.server.send(3, 2, "That nickname is taken.");
  QMessageBox *refused = rig.waitForBox("Account Creation Error!");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->icon(), QMessageBox::Critical);
  refused->accept();
  ASSERT_TRUE(waitUntil([&] { return form->CmdNext()->isEnabled(); }));
  // The refused nick is marked red, yet the button works again, so the same form can be submitted
  // a second time unchanged.
  EXPECT_EQ(form->caption(0)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  form->CmdNext()->click();
  ASSERT_TRUE(rig.server.expectNext(3, 1, payload));  // nothing went out in between

  QPointer<ChatRegister> guard = form;
  // Three parts with two dividers: the nick runs to the first ";", the password from there to the
  // first ":", and the remainder is the text of the box. So the password is "pw;x" and the text is
  // "Welcome: Newbie", each keeping its later divider characters.
  rig.server.send(3, 3, "Newbie;pw;x:Welcome: Newbie");
  QMessageBox *welcome = rig.waitForBox("Registration Success!");
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->text(), "Welcome: Newbie");
  welcome->accept();
  ASSERT_TRUE(waitUntil([&] { return !guard; }));
  EXPECT_EQ(rig.accounts.rows().at(0), (SavedAccount{"Newbie", "pw;x"}));
  // The name is in the settings without closing any login window, and the password went to the
  // secret store alone.
  EXPECT_EQ(rig.stored(), rec("Newbie"));
  EXPECT_EQ(rig.secrets.secrets.value(SavedAccountList::secretKey("Newbie")), "pw;x");
  EXPECT_TRUE(rig.events.contains("stored:0"));
  EXPECT_FALSE(rig.events.contains("loginReset"));
  EXPECT_EQ(rig.client.link.state(), ServerLink::Connected);
}

TEST(AccountWindows, RegisteredNickThatIsSavedTakesTheServersSpellingAndIsWritten) {
  Rig rig;
  // Present in the list but not written, so the stored text checked at the end must come from the
  // registration.
  rig.accounts.insertTop("newbie", "old");
  rig.windows.StartSignUp();
  rig.server.send(3, 3, "NewBie:Done");  // without a password: only the box
  QMessageBox *box = rig.waitForBox("Registration Success!");
  ASSERT_TRUE(box);
  box->accept();
  rig.server.send(3, 3, "NewBie;fresh:Done");
  box = rig.waitForBox("Registration Success!");
  ASSERT_TRUE(box);
  box->accept();
  ASSERT_TRUE(waitUntil([&] { return rig.events.contains("stored:0"); }));
  // One account was inserted, yet the count is 2, because the list holds a further row that is not
  // written. Had "NewBie" been added beside "newbie" instead of replacing it, the count would be
  // 3.
  EXPECT_EQ(rig.accounts.count(), 2);
  EXPECT_EQ(rig.accounts.rows().at(0), (SavedAccount{"NewBie", "fresh"}));
  EXPECT_EQ(rig.stored(), rec("NewBie"));
}

TEST(AccountWindows, NoToTheUnknownNickEndsTheConnection) {
  Rig rig;
  // Set by hand because the rig connects without a login window. Without it the purpose checked
  // below might not have changed at all.
  rig.client.connection.setConnectPurpose(ConnectPurpose::Login);
  rig.server.send(3, 1, "Ghost;Not registered.");
  QMessageBox *ask = rig.waitForBox("Nickname not registered!");
  ASSERT_TRUE(ask);
  ask->done(QMessageBox::No);
  // Checked without a wait: answering No raises loginReset, and the rig's handler ends the
  // attempt, all before done() returns.
  EXPECT_EQ(rig.client.link.state(), ServerLink::Closed);
  EXPECT_EQ(rig.client.connection.connectPurpose(), ConnectPurpose::None);
  EXPECT_EQ(rig.events, QStringList{"loginReset"});
  EXPECT_FALSE(rig.windows.registerShown());
}

TEST(ChatRegisterForm, FieldsFilterPromptAndMoveOnEnter) {
  Rig rig;
  rig.windows.StartSignUp();
  ChatRegister *form = rig.windows.registerWindow();
  ASSERT_TRUE(form && form->isVisible());
  form->PrepareUserReg();
  EXPECT_EQ(form->BDay()->count(), 31);
  EXPECT_EQ(form->BMonth()->count(), 12);
  EXPECT_EQ(form->BYear()->count(), 50);
  EXPECT_EQ(form->Location()->count(), 336);
  EXPECT_EQ(form->Location()->currentText(), QString());
  EXPECT_EQ(form->txtInfo(1)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form->txtInfo(2)->echoMode(), QLineEdit::Password);

  // The filter turns the space into "_" and drops the "@". The name "BUDDIES" is not cut down but
  // emptied as a whole, even when set by the program.
  QTest::keyClicks(form->txtInfo(0), "big fan@");
  EXPECT_EQ(form->txtInfo(0)->text(), "big_fan");
  form->txtInfo(0)->setText("BUDDIES");
  EXPECT_EQ(form->txtInfo(0)->text(), "");

  fillValidForm(form, "bigfan");
  EXPECT_TRUE(form->CmdNext()->isEnabled());
  // This choice puts a prompt into field 7 and selects it, so the next key replaces it. The prompt
  // does not count as an answer: the caption is red and the button disabled until "abc" is typed
  // over it.
  form->Referal()->setCurrentText("Website");
  EXPECT_EQ(form->txtInfo(7)->text(), "What Website?");
  EXPECT_EQ(form->txtInfo(7)->selectedText(), "What Website?");
  EXPECT_FALSE(form->CmdNext()->isEnabled());
  EXPECT_EQ(form->caption(signup::kReferral)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  QTest::keyClicks(form->txtInfo(7), "abc");
  EXPECT_EQ(form->txtInfo(7)->text(), "abc");
  EXPECT_TRUE(form->CmdNext()->isEnabled());

  form->activateWindow();
  form->txtInfo(1)->setFocus();
  // Return steps from field 1 to field 2 and leaves the text as it was. The form is asked for its
  // own focus widget, which does not depend on the window system making the window active.
  QTest::keyClick(form->txtInfo(1), Qt::Key_Return);
  EXPECT_EQ(form->txtInfo(1)->text(), "s3cret");
  EXPECT_EQ(form->focusWidget(), form->txtInfo(2));

  // The member's Cancel closes the connection and readies the login window.
  QPointer<ChatRegister> guard = form;
  child<QPushButton>(form, "Command1")->click();
  EXPECT_EQ(rig.client.link.state(), ServerLink::Closed);
  EXPECT_EQ(rig.events, QStringList{"loginReset"});
  EXPECT_TRUE(waitUntil([&] { return !guard; }));
}

TEST(ChatRegisterForm, UnloadedByTheProgramLeavesTheConnectionOpen) {
  Rig rig;
  rig.windows.StartSignUp();
  QPointer<ChatRegister> form = rig.windows.registerWindow();
  // Hiding keeps the form alive, and closing it afterwards deletes it. Unlike Cancel, this path
  // raises no loginReset, so the rig never ends the connection.
  rig.windows.hideRegister();
  EXPECT_TRUE(form && !form->isVisible());
  form->close();
  EXPECT_TRUE(waitUntil([&] { return !form; }));
  EXPECT_EQ(rig.client.link.state(), ServerLink::Connected);
  EXPECT_TRUE(rig.events.isEmpty());
}

TEST(ChatRegisterForm, ThemeColoursOnlyItsOwnControls) {
  // Built with nullptr and without a rig, the form shows the colours of a default ColorScheme,
  // which is what the checks compare against.
  ChatRegister form(nullptr);
  form.PrepareUserReg();
  const ColorScheme theme;
  EXPECT_EQ(form.txtInfo(0)->palette().color(QPalette::Text), ThemeColor(theme.InputTextColor));
  EXPECT_EQ(form.txtInfo(0)->palette().color(QPalette::Base), ThemeColor(theme.InputBackColor));
  EXPECT_EQ(form.Location()->palette().color(QPalette::Text), ThemeColor(theme.InputTextColor));
  // The homepage is never checked; the empty nick is.
  EXPECT_EQ(form.caption(signup::kHomepage)->palette().color(QPalette::WindowText),
            ThemeColor(theme.TitleTextColor));
  EXPECT_EQ(form.caption(signup::kUsername)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  auto *cancel = child<QPushButton>(&form, "Command1");
  // The button keeps the application's own colour, so the theme must be set on the single controls
  // and not on the whole form, where child widgets would inherit it.
  EXPECT_EQ(cancel->palette().color(QPalette::ButtonText),
            QApplication::palette().color(QPalette::ButtonText));
}
