#include "connection/windows/accountwindows.h"
#include "connection/windows/chatchangeemail.h"
#include "connection/windows/chatchangepw.h"
#include "connection/windows/chatformatnick.h"
#include "connection/windows/chatregister.h"
#include "connection/insession.h"
#include "connection/outsession.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "standinserver.h"
#include "support/clientrig.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The client's connection and account windows against the stand-in, with
// saved accounts kept in a private settings file and an in-memory keyring.
// The login step is the test's own: the saved account's name and password
// answer the login prompt, and the ad banner is acknowledged.
class AccountsAgainstStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<StandinServer>(StandinConfig{0, 60000, data.path()});
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
    accounts.load();
    registerAccountHandlers(client.dispatcher, windows);
    QObject::connect(&client.connection, &ServerConnection::signUpStarting, &windows,
                     &AccountWindows::StartSignUp);
    client.dispatcher.on<in::SessionLoginPrompt>(
        [this](const in::SessionLoginPrompt &) { send(out::SessionLogin(client.session.MyNick, password)); });
    client.dispatcher.on<in::SessionNickConfirmed>([this](const in::SessionNickConfirmed &) { ++confirmed; });
    client.dispatcher.on<in::SessionAdBanner>(
        [this](const in::SessionAdBanner &) { send(out::SessionAdAck()); });
    client.dispatcher.on<in::SessionSignedOn>([this](const in::SessionSignedOn &) { signedOn = true; });
    client.dispatcher.on<in::AccountStoredPassword>([this](const in::AccountStoredPassword &m) {
      accounts.UpdateStoredPassword(client.session.MyNick, m.text);
    });
  }

  void send(const OutMessage &m) { client.link.SendPacket(m); }

  // Logs in with a saved account, as the login button would.
  bool logIn(int row) {
    const SavedAccount account = accounts.rows().at(row);
    client.session.MyNick = account.name;
    password = account.password;
    signedOn = false;
    client.connection.setConnectPurpose(ConnectPurpose::Login);
    client.connectTo(server->port());
    return waitUntil([this] { return signedOn; });
  }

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

  TempHome home;
  QTemporaryDir data;
  std::unique_ptr<StandinServer> server;
  ClientRig client;
  MemorySecretStore secrets;
  SavedAccountList accounts{&secrets};
  // A registered account is stored as the login window stores it.
  AccountWindows windows{{&client.link, &client.session, nullptr, [this] { return &accounts; },
                          [this](const QString &nick, const QString &password) {
                            accounts.StoreRegisteredAccount(nick, password);
                          }}};
  QString password;
  int confirmed = 0;
  bool signedOn = false;
};

}  // namespace

TEST_F(AccountsAgainstStandin, NewcomerSignsUpAndLogsInWithTheNewAccount) {
  client.connection.setConnectPurpose(ConnectPurpose::SignUp);
  client.connectTo(server->port());
  ASSERT_TRUE(waitUntil([&] { return windows.registerShown(); }));
  ChatRegister *form = windows.registerWindow();

  // A taken nick first: refused, and the member is put back on the nick.
  const QList<std::pair<int, QString>> texts = {{1, "n3w-pass"}, {2, "n3w-pass"}, {3, "dana@example.org"},
                                                {4, "Dana"},     {5, "Dee"},      {0, "alice"}};
  for (const auto &[index, text] : texts) form->txtInfo(index)->setText(text);
  form->Location()->setCurrentIndex(10);
  form->Gender()->setCurrentIndex(0);
  form->BMonth()->setCurrentIndex(2);
  form->BDay()->setCurrentIndex(6);
  form->BYear()->setCurrentIndex(3);
  form->Referal()->setCurrentText("Tavemo User");
  form->txtInfo(7)->setText("Alice");
  form->LineSpeed()->setCurrentText("Cable/DSL");
  ASSERT_TRUE(form->CmdNext()->isEnabled());
  form->CmdNext()->click();
  QMessageBox *refused = waitForBox("Account Creation Error!");
  ASSERT_TRUE(refused);
  refused->accept();
  ASSERT_TRUE(waitUntil([&] { return form->CmdNext()->isEnabled(); }));

  form->txtInfo(0)->setText("Dana.Dee");  // the filter makes it DanaDee
  form->CmdNext()->click();
  QMessageBox *welcome = waitForBox("Registration Success!");
  ASSERT_TRUE(welcome);
  welcome->accept();
  ASSERT_TRUE(waitUntil([&] { return !windows.registerWindow(); }));
  ASSERT_GE(accounts.count(), 2);
  EXPECT_EQ(accounts.rows().at(0), (SavedAccount{"DanaDee", "n3w-pass"}));

  // The account persists: a fresh list read from the store has it, with
  // its password from the keyring.
  SavedAccountList reread(&secrets);
  reread.load();
  ASSERT_TRUE(waitUntil([&] { return reread.rows().at(0).password == "n3w-pass"; }));
  EXPECT_EQ(reread.rows().at(0).name, "DanaDee");

  client.link.close();
  ASSERT_TRUE(logIn(0));
  EXPECT_EQ(confirmed, 1);
}

TEST_F(AccountsAgainstStandin, SignedOnMemberUsesTheThreeAccountDialogs) {
  accounts.insertTop("alice", "alice-pass");
  ASSERT_TRUE(logIn(0));

  // Password: the saved one changes when the server confirms it.
  windows.changepassword();
  QPointer<ChatChangePW> pw = windows.changePasswordWindow();
  pw->findChild<QLineEdit *>("Text1")->setText("alice-pass");
  pw->findChild<QLineEdit *>("Text2")->setText("alice-new1");
  pw->findChild<QPushButton *>("Command2")->click();
  EXPECT_TRUE(waitUntil([&] { return accounts.rows().at(0).password == "alice-new1"; }));
  EXPECT_TRUE(waitUntil([&] { return !pw; }));

  // Details: asked for, shown, changed, saved.
  windows.mnueditemail();
  ASSERT_TRUE(waitUntil([&] { return windows.detailsWindow() && windows.detailsWindow()->isVisible(); }));
  QPointer<ChatChangeEmail> details = windows.detailsWindow();
  auto *email = details->findChild<QLineEdit *>("Text1");
  EXPECT_EQ(email->text(), "alice@example.org");
  email->setText("alice@tavemo.test");
  details->findChild<QPushButton *>("Command2")->click();
  QMessageBox *saved = waitForBox("Success!");
  ASSERT_TRUE(saved);
  saved->accept();
  ASSERT_TRUE(waitUntil([&] { return !details; }));
  windows.mnueditemail();
  ASSERT_TRUE(waitUntil([&] { return windows.detailsWindow() && windows.detailsWindow()->isVisible(); }));
  EXPECT_EQ(windows.detailsWindow()->findChild<QLineEdit *>("Text1")->text(), "alice@tavemo.test");
  windows.mnueditemail();

  // Letter case: the server confirms the new spelling; the saved account has it.
  windows.formatnickname();
  QPointer<ChatFormatNick> format = windows.formatNickWindow();
  format->findChild<QLineEdit *>("Text1")->setText("ALICE");
  const int before = confirmed;
  format->findChild<QPushButton *>("Command2")->click();
  EXPECT_TRUE(waitUntil([&] { return confirmed == before + 1; }));
  EXPECT_EQ(client.session.MyNick, "ALICE");
  EXPECT_EQ(accounts.rows().at(0), (SavedAccount{"ALICE", "alice-new1"}));

  // The new password and spelling log in.
  client.link.close();
  ASSERT_TRUE(logIn(0));
}
