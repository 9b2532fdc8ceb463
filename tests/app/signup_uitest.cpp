#include "app/connectionparts.h"
#include "app/startup.h"
#include "connection/windows/chatchangeemail.h"
#include "connection/windows/chatchangepw.h"
#include "connection/windows/chatformatnick.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatregister.h"
#include "connection/secretstore.h"
#include "foundation/clock.h"
#include "foundation/settingsstore.h"
#include "app/windowregistry.h"
#include "connection/windows/accountwindows.h"
#include "mainwindow/windows/chatmain.h"
#include "standinserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The whole program over a fresh data folder with no saved account, an
// in-memory keyring, and the stand-in server on a free loopback port.
struct Program {
  // Members are built in this order and destroyed in reverse. The server's config needs the path
  // of data, and startup is given a pointer to secrets, so startup has to come after it and go
  // before it.
  TempHome home;
  QTemporaryDir data;
  StandinServer server{StandinConfig{0, 60000, data.path()}};
  MemorySecretStore secrets;
  Startup startup;

  Program() {
    // A gtest ASSERT cannot be used in a constructor, so a failed start is recorded here and
    // construction carries on.
    EXPECT_TRUE(server.start());
    // The port, the media probe and the keyring are all put in place before Main starts the
    // program.
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("serverport"),
                         QString::number(server.port()));
    startup.setMediaProbe([] { return true; });
    startup.setSecretStore(&secrets);
    startup.Main();
  }

  ChatLogin *login() { return startup.loginWindow(); }
  ChatMain *main() { return startup.mainWindow(); }
  AccountWindows *accounts() { return startup.windows()->accounts(); }
  Session &session() { return startup.session(); }

  // Polls the application's top-level widgets until a visible message box has exactly this title.
  // Gives null when the wait runs out, so callers assert on the result before using it.
  static QMessageBox *waitForBox(const QString &title) {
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
  // The first window of type T the registry knows that is on screen.
  template <typename T>
  T *shownWindow() {
    // Stays null if no such window appears in time. A window that is loaded but hidden does not
    // count.
    T *found = nullptr;
    waitUntil([&] {
      for (QWidget *w : startup.windows()->loaded())
        if (w->isVisible() && qobject_cast<T *>(w)) found = qobject_cast<T *>(w);
      return found != nullptr;
    });
    return found;
  }
};

// Fills in enough of the form to enable its CmdNext button. The tests later rely on these values:
// the password is looked up in the keyring and typed as the old one, and the email and both names
// reappear in the details window.
void fill(ChatRegister *form, const QString &nick) {
  form->txtInfo(0)->setText(nick);
  form->txtInfo(1)->setText("erin-pass");
  form->txtInfo(2)->setText("erin-pass");
  form->txtInfo(3)->setText("erin@example.org");
  form->txtInfo(4)->setText("Erin");
  form->txtInfo(5)->setText("Example");
  form->Location()->setCurrentText("Ohio - Dayton");
  form->Gender()->setCurrentText("Female");
  form->BMonth()->setCurrentText("12");
  form->BDay()->setCurrentText("24");
  // Chosen by position, the eleventh entry, so no particular year has to be in the list.
  form->BYear()->setCurrentIndex(10);
  form->Referal()->setCurrentText("Search Engine");
  form->txtInfo(7)->setText("some engine");
  form->LineSpeed()->setCurrentText("Dial-Up");
}

}  // namespace

TEST(SignUp, NewcomerSignsUpFromTheLoginWindowAndLogsIn) {
  Program p;
  ASSERT_EQ(p.login()->caption(), QStringLiteral("&Sign Up Now!!"));
  p.login()->loginButton()->click();
  // The title is compared for equality, so its spelling here must match the box's own.
  QMessageBox *member = Program::waitForBox("Aready a Tavemo Member?");
  ASSERT_TRUE(member);
  member->button(QMessageBox::No)->click();

  ChatRegister *form = p.shownWindow<ChatRegister>();
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->CmdNext()->isEnabled());
  fill(form, "Erin");
  ASSERT_TRUE(form->CmdNext()->isEnabled());
  form->CmdNext()->click();
  QMessageBox *welcome = Program::waitForBox("Registration Success!");
  ASSERT_TRUE(welcome);
  welcome->accept();

  // The new account heads the login list, selected, saved, ready to log in.
  ASSERT_TRUE(waitUntil([&] { return p.login()->caption() == QStringLiteral("&Login"); }));
  // Either outcome passes: the registry no longer has the window, or has it hidden.
  EXPECT_FALSE(p.accounts()->registerWindow() && p.accounts()->registerWindow()->isVisible());
  EXPECT_EQ(p.login()->accounts().rows().at(0), (SavedAccount{"Erin", "erin-pass"}));
  EXPECT_EQ(p.login()->selectedRow(), 0);
  // The settings hold the nick and two control characters but no password, which is checked in the
  // keyring next.
  EXPECT_EQ(SettingsStore::read(QStringLiteral("Users"), SavedAccountList::storeKey()),
            QStringLiteral("Erin\x02\x03"));
  EXPECT_EQ(p.secrets.secrets.value(SavedAccountList::secretKey("Erin")), "erin-pass");

  p.login()->loginButton()->click();
  ASSERT_TRUE(waitUntil([&] { return p.session().LoggedIn; }));
  EXPECT_EQ(p.session().MyNick, "Erin");
  EXPECT_TRUE(p.main()->isVisible());

  // The account dialogs from the main window's menu.
  p.main()->item("changepassword")->trigger();
  // QPointer turns null when the dialog is destroyed, which is how the wait below sees it close; a
  // plain pointer would dangle.
  QPointer<ChatChangePW> pw = p.shownWindow<ChatChangePW>();
  ASSERT_TRUE(pw);
  EXPECT_TRUE(p.main()->item("changepassword")->isChecked());
  pw->findChild<QLineEdit *>("Text1")->setText("erin-pass");
  pw->findChild<QLineEdit *>("Text2")->setText("erin-new-1");
  pw->findChild<QPushButton *>("Command2")->click();
  EXPECT_TRUE(waitUntil([&] { return p.login()->accounts().rows().at(0).password == "erin-new-1"; }));
  EXPECT_TRUE(waitUntil([&] { return !pw; }));
  EXPECT_FALSE(p.main()->item("changepassword")->isChecked());

  p.main()->item("mnueditemail")->trigger();
  QPointer<ChatChangeEmail> details = p.shownWindow<ChatChangeEmail>();
  ASSERT_TRUE(details);
  EXPECT_EQ(details->findChild<QLineEdit *>("Text1")->text(), "erin@example.org");
  EXPECT_EQ(details->findChild<QLineEdit *>("Text2")->text(), "Erin Example");
  details->findChild<QPushButton *>("Command2")->click();
  QMessageBox *saved = Program::waitForBox("Success!");
  ASSERT_TRUE(saved);
  saved->accept();
  EXPECT_TRUE(waitUntil([&] { return !details; }));
  EXPECT_FALSE(p.main()->item("mnueditemail")->isChecked());

  p.main()->item("formatnickname")->trigger();
  QPointer<ChatFormatNick> format = p.shownWindow<ChatFormatNick>();
  ASSERT_TRUE(format);
  // Only the case of the nick changes. Row 0 must then read ERIN and still carry erin-new-1, the
  // password set earlier.
  format->findChild<QLineEdit *>("Text1")->setText("ERIN");
  format->findChild<QPushButton *>("Command2")->click();
  EXPECT_TRUE(waitUntil([&] { return !format; }));
  EXPECT_EQ(p.session().MyNick, "ERIN");
  EXPECT_EQ(p.login()->accounts().rows().at(0), (SavedAccount{"ERIN", "erin-new-1"}));
  EXPECT_FALSE(p.main()->item("formatnickname")->isChecked());
}

TEST(SignUp, CancelClosesTheConnectionAndReadiesTheLoginWindow) {
  Program p;
  p.login()->loginButton()->click();
  QMessageBox *member = Program::waitForBox("Aready a Tavemo Member?");
  ASSERT_TRUE(member);
  member->button(QMessageBox::No)->click();
  QPointer<ChatRegister> form = p.shownWindow<ChatRegister>();
  ASSERT_TRUE(form);
  form->findChild<QPushButton *>("Command1")->click();
  EXPECT_TRUE(waitUntil([&] { return !form; }));
  // Checked without a further wait, so the link must already be closed by the time the form is
  // destroyed.
  EXPECT_EQ(p.startup.net()->link.state(), ServerLink::Closed);
  // No account was saved, so the button offers sign-up again instead of login.
  EXPECT_EQ(p.login()->caption(), QStringLiteral("&Sign Up Now!!"));
  EXPECT_TRUE(p.login()->loginButton()->isEnabled());
  EXPECT_TRUE(p.login()->accountList()->isEnabled());

  // And the member can start again.
  p.login()->loginButton()->click();
  // Looked up afresh, since the earlier pointer belongs to the box already answered.
  member = Program::waitForBox("Aready a Tavemo Member?");
  ASSERT_TRUE(member);
  member->button(QMessageBox::No)->click();
  EXPECT_TRUE(p.shownWindow<ChatRegister>());
}
