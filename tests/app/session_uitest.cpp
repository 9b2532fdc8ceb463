#include "app/connectionparts.h"
#include "app/sessionhandlers.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatsrvmsg.h"
#include "connection/outrooms.h"
#include "connection/secretstore.h"
#include "connection/serverlink.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "foundation/windows/chatconfig.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "poker/windows/game.h"
#include "rooms/windows/chatdb.h"
#include "support/scriptedserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/linkrecorder.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QByteArray latin(const char *text) {
  return QByteArray(text);
}

// The program started over a fresh data folder whose saved accounts are
// Alice and Bob (passwords in an in-memory keyring), pointed at `port`, its
// timers at a hundredth of their length unless the test names another
// scale. The ping watchdog armed at the login keeps its length: at a
// hundredth it drops a session that has had no ping for 3 s, which a long
// burst in a slow run outlasts.
struct Program {
  TempHome home;
  MemorySecretStore secrets;
  Startup startup;

  explicit Program(quint16 port, double scale = 0.01) {
    Clock::setScale(scale);
    SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                         QStringLiteral("Alice\x02\x03"
                                        "Bob\x02\x03"));
    secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("Alice")),
                           QStringLiteral("alice-pass"));
    secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("Bob")), QStringLiteral("bob-pass"));
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("serverport"), QString::number(port));
    startup.setMediaProbe([] { return true; });
    startup.setSecretStore(&secrets);
    startup.Main();
  }
  ~Program() { Clock::setScale(1); }

  ChatLogin *login() { return startup.loginWindow(); }
  ChatMain *main() { return startup.mainWindow(); }
  Session &session() { return startup.session(); }
  bool passwordsIn() {
    return waitUntil([this] {
      return login()->accounts().rows().size() == 3 && !login()->accounts().rows()[0].password.isEmpty() &&
             !login()->accounts().rows()[1].password.isEmpty();
    });
  }
  // The whole login of `nick`, checking every frame the client sends.
  void logIn(ScriptedServer &server, const char *nick, const char *pw) {
    ASSERT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1()));
    server.send(1, 4, latin("Please log in."));
    ASSERT_TRUE(server.expectNext(1, 1, QByteArray(nick) + ':' + pw));
    server.send(1, 1, latin(nick));
    server.send(1, 5, latin("<body bgcolor='#DDEAFF'>ad</body>"));
    ASSERT_TRUE(server.expectNext(1, 5, latin("OK")));
    server.send(1, 6, latin("True;False;0;1;5;-1;False"));
    // The on-join commands run first; by default the general room is joined.
    ASSERT_TRUE(server.expectNext(2, 4, latin("tavemo general chat")));
    ASSERT_TRUE(server.expectNext(1, 11, latin("Mail-Recv")));
    ASSERT_TRUE(waitUntil([&] { return session().LoggedIn; }));
  }
};

// A line entered in the console is refused with a line that shows it.
bool consoleRefusesAloud(ChatDB *console, const QString &line) {
  console->input()->setText(line);
  console->Send();
  return console->outputText().endsWith(QStringLiteral("(Up brings it back): ") + line);
}

}  // namespace

TEST(Session, LogsInInOrderAndAServerCloseGivesTheLoggedOffStateAndTheRelogin) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.startup.settings()->colors.ChatBackColor = 0x0000FF;  // red in the Windows layout
  p.login()->loginButton()->click();
  EXPECT_EQ(p.login()->caption(), QStringLiteral("Cancel"));
  EXPECT_FALSE(p.login()->accountList()->isEnabled());
  p.logIn(server, "Alice", "alice-pass");

  EXPECT_EQ(p.session().MyNick, QStringLiteral("Alice"));
  EXPECT_TRUE(p.session().ReconnectWanted);
  EXPECT_TRUE(p.session().CanChanBan);
  EXPECT_FALSE(p.session().CanHideAds);
  EXPECT_TRUE(p.main()->isVisible());
  EXPECT_FALSE(p.login()->isVisible());
  EXPECT_EQ(p.main()->trayImage(), 4);
  EXPECT_TRUE(p.main()->item(QStringLiteral("loginoff"))->isEnabled());
  EXPECT_TRUE(p.startup.net()->keepAlive.watchdogRunning());
  EXPECT_EQ(p.session().AdHtml, QStringLiteral("<body bgcolor='#FF0000'>ad</body>"));
  ASSERT_NE(p.startup.windows()->loadedConsole(), nullptr);
  EXPECT_TRUE(p.startup.windows()->loadedConsole()->isEnabled());
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), SettingsStore::folderKey(QStringLiteral("nick"))),
            QStringLiteral("Alice"));

  // A notice opens the server message window; a ping is answered.
  server.send(1, 7, latin("<b>Welcome</b>"));
  server.send(1, 10, QByteArray());
  ASSERT_TRUE(server.expectNext(1, 10, latin("Pong")));
  ASSERT_NE(p.startup.windows()->loadedServerNotice(), nullptr);
  EXPECT_TRUE(
      p.startup.windows()->loadedServerNotice()->noticeText().contains(QStringLiteral("Welcome")));

  // The buddy list arrives; the member opens the editor.
  server.send(2, 12, latin("work.bob:"));
  server.send(2, 13, latin("+;work.bob;False;False;False;1;:"));
  ASSERT_TRUE(waitUntil([&] { return p.main()->buddyItem(QStringLiteral("bob")) != nullptr; }));
  p.main()->item(QStringLiteral("editbuddys"))->trigger();
  ASSERT_NE(p.startup.windows()->loadedBuddyEditor(), nullptr);
  EXPECT_TRUE(p.startup.windows()->loadedBuddyEditor()->isVisible());

  // The server goes away: logged off, the login window back, and the
  // automatic relogin brings the member back as the same account.
  server.closeClient();
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn && p.login()->isVisible(); }));
  EXPECT_FALSE(p.main()->isVisible());
  // The buddy tree is emptied and the editor closed; the list stays.
  EXPECT_EQ(p.main()->buddyTree()->topLevelItemCount(), 0);
  EXPECT_FALSE(p.startup.windows()->loadedBuddyEditor()->isVisible());
  EXPECT_FALSE(p.main()->item(QStringLiteral("editbuddys"))->isChecked());
  EXPECT_TRUE(p.main()->buddies().IsBuddy(QStringLiteral("bob")));
  EXPECT_FALSE(p.main()->item(QStringLiteral("loginoff"))->isEnabled());
  EXPECT_FALSE(p.startup.net()->keepAlive.watchdogRunning());
  EXPECT_TRUE(consoleRefusesAloud(p.startup.windows()->loadedConsole(), QStringLiteral("/who")));
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
  p.logIn(server, "Alice", "alice-pass");
}

// The member types on in a conversation while the client logs in again by
// itself: the typing reports the window sends while the relogin connects
// are lost, not the attempt, which logs the member in.
TEST(Session, AWindowSendingWhileTheReloginConnectsLeavesTheReloginToLogIn) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");

  ServerLink &link = p.startup.net()->link;
  Sender &windowsSend = link;
  int sentWhileConnecting = 0;
  QObject::connect(&link, &ServerLink::stateChanged, &server, [&] {
    if (link.state() != ServerLink::Connecting) return;
    ++sentWhileConnecting;
    EXPECT_FALSE(windowsSend.SendPacket(out::PmSendTyping(QStringLiteral("Bob"), out::TypingCode::Typing)));
  });
  server.closeClient();
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn; }));
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
  p.logIn(server, "Alice", "alice-pass");
  EXPECT_GE(sentWhileConnecting, 1);
  EXPECT_EQ(server.countOf(2, 16), 0);
}

// A server that stops reading while the client keeps sending (a long mail
// the member sends again and again, the answers to its pings) would make
// the client hold all of it: past 8 MiB waiting unsent the client drops the
// connection as when the server goes away, with one error-log entry saying
// why, and comes back by itself.
TEST(Session, AServerThatStopsReadingIsLeftOnceMoreThan8MiBWouldWaitUnsent) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");
  server.stopReading();
  server.startPinging(100);

  p.main()->item(QStringLiteral("writemessage"))->trigger();
  ChatMail *mail = p.startup.windows()->loadedMail();
  ASSERT_NE(mail, nullptr);
  mail->toField()->setText(QStringLiteral("Bob"));
  mail->subjectField()->setText(QStringLiteral("Long"));
  const QString line = QString(63, u'x') + u'\n';
  mail->messageField()->setPlainText(line.repeated(16384));  // 1 MiB
  const ErrorLog &log = p.startup.errorLog();
  const int logged = log.count();
  constexpr int kMib = 1024 * 1024;
  // The client never holds what the server does not take past the bound;
  // the system's buffers take a few MiB more first.
  const int mostSends = ServerLink::kMaxUnsentBytes / kMib + 40;
  int sends = 0;
  while (p.session().LoggedIn && sends < mostSends) {
    ASSERT_TRUE(mail->sendButton()->isEnabled());
    mail->sendButton()->click();
    ++sends;
    // What the socket can hand to the system goes, and the pings come.
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn && p.login()->isVisible(); }))
      << sends << " mails of 1 MiB sent";
  server.stopPinging();
  EXPECT_GE(sends, ServerLink::kMaxUnsentBytes / kMib);
  EXPECT_FALSE(p.main()->isVisible());
  EXPECT_FALSE(p.main()->item(QStringLiteral("loginoff"))->isEnabled());
  EXPECT_FALSE(p.startup.net()->keepAlive.watchdogRunning());
  ASSERT_EQ(log.count() - logged, 1) << log.text().toStdString();
  EXPECT_TRUE(log.text().contains(
      QStringLiteral("The server stopped reading what the client sends: more than 8 MiB would have waited "
                     "unsent, so the connection was closed.")))
      << log.text().toStdString();
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
}

TEST(Session, ARefusedPortResetsTheButtonAndSaysTheServerIsOffline) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  Program p(port);
  ASSERT_TRUE(p.passwordsIn());
  // At the program's time scale the connect timeout is 300 ms, which a busy
  // sanitized run passes before the refusal reaches the link.
  Clock::setScale(1);
  p.login()->loginButton()->click();
  EXPECT_EQ(p.login()->caption(), QStringLiteral("Cancel"));
  ASSERT_TRUE(waitUntil([&] { return p.startup.net()->errorBox() != nullptr; }));
  EXPECT_EQ(p.startup.net()->errorBox()->text(),
            QStringLiteral("Server is Offline. Please try again later.."));
  EXPECT_EQ(p.login()->caption(), QStringLiteral("&Login"));
  EXPECT_TRUE(p.login()->accountList()->isEnabled());
  p.startup.net()->errorBox()->close();
}

TEST(Session, APortOutsideTheRangeIsRefusedBeforeConnecting) {
  const char *ports[] = {"0", "70000", "letters", ""};
  for (const char *port : ports) {
    ScriptedServer server;
    Program p(server.port());
    p.startup.settings()->serverport = QString::fromLatin1(port);
    ASSERT_TRUE(p.passwordsIn());
    p.login()->loginButton()->click();
    ASSERT_NE(p.startup.net()->life->settingsBox(), nullptr) << port;
    EXPECT_EQ(p.startup.net()->life->settingsBox()->text(),
              QStringLiteral("Invalid Server Port Please Check Settings."));
    EXPECT_EQ(p.startup.net()->link.state(), ServerLink::Closed);
    p.startup.net()->life->settingsBox()->close();
  }
}

TEST(Session, ASilentServerTimesOutAndTheReloginSucceeds) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");
  server.send(2, 12, latin("work.bob:"));
  ASSERT_TRUE(waitUntil([&] { return p.main()->buddies().IsBuddy(QStringLiteral("bob")); }));
  // No pings: five watchdog ticks end the connection.
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn; }, 15000));
  EXPECT_TRUE(p.session().AutoReconnectFlag);
  // Both buddy trees are reset: the main one to its one root.
  ASSERT_EQ(p.main()->buddyTree()->topLevelItemCount(), 1);
  EXPECT_EQ(p.main()->buddyTree()->topLevelItem(0)->text(0), QStringLiteral("Buddies (0)"));
  EXPECT_FALSE(p.main()->buddies().IsBuddy(QStringLiteral("bob")));
  // The console refuses a line aloud until the next login.
  EXPECT_TRUE(consoleRefusesAloud(p.startup.windows()->loadedConsole(), QStringLiteral("/who")));
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
  p.logIn(server, "Alice", "alice-pass");
  EXPECT_TRUE(p.main()->isVisible());
  EXPECT_TRUE(p.startup.windows()->loadedConsole()->isEnabled());
}

// The drop hid the buddy list the member typed in, so the keys after it go
// nowhere while the client logs in again by itself. The server refuses
// that login: the relogin is given up, the hold with it, and the login
// window takes the keys at once.
TEST(Session, ARefusedReloginEndsTheHoldOnTheKeys) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");
  p.main()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(p.main()));
  p.main()->buddyTree()->setFocus();
  const auto noted = [] {
    for (const QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("keyboardHoldNotice") && w->isVisible()) return true;
    return false;
  };

  server.closeClient();
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn && p.login()->isVisible(); }));
  ASSERT_TRUE(noted()) << "the drop started no hold";
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
  ASSERT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1()));
  server.send(1, 4, latin("Please log in."));
  ASSERT_TRUE(server.expectNext(1, 1, latin("Alice:alice-pass")));
  server.send(4, 3, latin("Login refused: wrong password for Alice."));
  server.closeClient();
  ASSERT_TRUE(waitUntil(
      [&] { return !p.session().ReconnectWanted && p.login()->caption() == QStringLiteral("&Login"); }));

  EXPECT_TRUE(waitUntil([&] { return !noted(); })) << "the note stayed";
  ASSERT_TRUE(waitUntil([&] { return p.login()->isActiveWindow(); })) << "the login window has no keyboard";
  QTest::keyClick(p.login()->windowHandle(), Qt::Key_Return);
  // Enter pressed the button that has the keyboard there.
  EXPECT_TRUE(p.login()->pendingPrompt() || p.startup.configWindow()->isVisible()) << "Enter went nowhere";
}

TEST(Session, SwitchingAccountLogsInAsTheOtherAndLogOffStaysOff) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");
  Q_EMIT p.main()->switchUserRequested(QStringLiteral("bob"));
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
  p.logIn(server, "Bob", "bob-pass");
  EXPECT_EQ(p.session().MyNick, QStringLiteral("Bob"));

  // The current-nick item logs in again as the same member.
  p.main()->item(QStringLiteral("currentnick"))->trigger();
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 3; }));
  p.logIn(server, "Bob", "bob-pass");

  p.main()->item(QStringLiteral("loginoff"))->trigger();
  EXPECT_FALSE(p.session().LoggedIn);
  EXPECT_FALSE(p.session().ReconnectWanted);
  EXPECT_TRUE(p.login()->isVisible());
  // The relogin check runs once more and switches itself off: no reconnect.
  ASSERT_TRUE(waitUntil([&] { return !p.login()->reconnectCheckOn(); }));
  EXPECT_FALSE(p.login()->countdownRunning());
  EXPECT_EQ(server.connectionCount(), 3);
  EXPECT_EQ(p.login()->caption(), QStringLiteral("&Login"));
}

// Enter on the login window presses the button that has the keyboard, as
// Space does: the member tabs from the account list to a button and presses
// Enter. Only where no other button has it does Enter log in.
TEST(Session, EnterOnTheLoginWindowPressesTheButtonThatHasTheKeyboard) {
  enum class Follows { Settings, Homepage, Login };
  const struct {
    const char *what;
    const char *target;  // the control the member tabs to
    Follows follows;
  } cases[] = {
      {"Edit Settings..", "Command1", Follows::Settings},
      {"Homepage..", "Command2", Follows::Homepage},
      {"the login button", "XPButton4", Follows::Login},
      {"the account list", "ListView1", Follows::Login},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedServer server;
    Program p(server.port());
    LinkRecorder links;
    ASSERT_TRUE(p.passwordsIn());
    ChatLogin *login = p.login();
    login->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(login));
    login->accountList()->setFocus();
    auto *target = login->findChild<QWidget *>(QLatin1String(c.target));
    ASSERT_NE(target, nullptr);
    for (int tabs = 0; tabs < 8 && QApplication::focusWidget() != target; ++tabs)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), target) << "Tab does not reach it";

    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(p.startup.configWindow()->isVisible(), c.follows == Follows::Settings);
    EXPECT_EQ(links.opened.size(), c.follows == Follows::Homepage ? 1 : 0);
    EXPECT_EQ(login->caption().toStdString(), c.follows == Follows::Login ? "Cancel" : "&Login");
    if (c.follows == Follows::Login) {
      EXPECT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1()));
    }
  }
}

TEST(Session, ExitWritesTheSettingsAndEnds) {
  ScriptedServer server;
  Program p(server.port());
  QSignalSpy ended(&p.startup, &Startup::ended);
  p.startup.settings()->setAutoScroll(10);
  Q_EMIT p.main()->exitRequested();
  ASSERT_EQ(ended.count(), 1);
  EXPECT_EQ(SettingsStore::read(QStringLiteral("General"), QStringLiteral("AutoScroll")),
            QStringLiteral("10"));
}

TEST(Session, ANewerClientNoticeWithoutItsLinkStillLogsInAndAnIgnoredMotdShowsNothing) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.startup.settings()->ignoremotd = 1;
  p.login()->loginButton()->click();
  ASSERT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1()));
  server.send(1, 8, latin("5.0;6.10"));
  ASSERT_TRUE(server.expectNext(1, 1, latin("Alice:alice-pass")));
  server.send(1, 2, latin("<b>motd</b>"));
  server.send(1, 4, QByteArray());
  ASSERT_TRUE(server.expectNext(1, 1, latin("Alice:alice-pass")));
  EXPECT_EQ(p.startup.windows()->loadedServerNotice(), nullptr);
}

TEST(Session, TableWindowsCloseWhenTheConnectionEndsOrTimesOut) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");
  const QByteArray table = latin("Fun Table\x01\x01" "Alice\x02" "1\x02" "500\x02" "True\x01" "0\x01" "0\x01" "0");
  server.send(7, 1, table);
  server.send(7, 1, table);
  server.send(7, 1, QByteArray(table).replace("Fun", "Side"));
  ASSERT_TRUE(waitUntil([&] { return p.startup.windows()->IsAtTable(QStringLiteral("Side Table")); }));
  EXPECT_EQ(p.startup.windows()->loadedTables().size(), 2);
  EXPECT_EQ(p.startup.windows()->FindTableWindow(QStringLiteral("FUN TABLE")).size(), 1);

  // A dropped link closes every table; the leave goes nowhere.
  server.closeClient();
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn; }));
  EXPECT_TRUE(p.startup.windows()->loadedTables().isEmpty());
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }));
  p.logIn(server, "Alice", "alice-pass");

  // So does a silent server, whose seats are gone with the link.
  server.send(7, 1, table);
  ASSERT_TRUE(waitUntil([&] { return p.startup.windows()->loadedTables().size() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn; }, 15000));
  EXPECT_TRUE(p.startup.windows()->loadedTables().isEmpty());
}

// The server may send TableOpened for the same table again and again, or
// for table after table, and each window weighs megabytes: a table has one
// window, at most eight are open, and a table past them is left again, as
// the server named it, with one box saying why.
TEST(Session, ATableHasOneWindowAndPastEightOpenTablesANewOneIsLeftAgain) {
  ScriptedServer server;
  Program p(server.port(), 1);
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");
  WindowRegistry *windows = p.startup.windows();
  const auto snapshot = [](const QByteArray &table, const QByteArray &description) {
    const QByteArray seat = QByteArrayList{"Alice", "1", "500", "True"}.join('\x02');
    return ScriptedServer::frame(7, 1, QByteArrayList{table, description, seat, "0", "0", "0"}.join('\x01'));
  };
  const auto left = [&] {
    QList<QByteArray> out;
    for (const ServerPacket &packet : server.received())
      if (packet.type == 7 && packet.subtype == 3) out << packet.payload;
    return out;
  };

  QByteArray burst;
  for (int i = 0; i < 50; ++i) burst += snapshot("Fun Table", "round " + QByteArray::number(i));
  burst += ScriptedServer::frame(1, 10, QByteArray());
  server.sendRaw(burst);
  ASSERT_TRUE(waitUntil([&] { return server.countOf(1, 10) == 1; }, 60000)) << "the ping is answered";
  ASSERT_EQ(windows->loadedTables().size(), 1);
  EXPECT_EQ(windows->loadedTables().first()->findChild<QLabel *>(QStringLiteral("Label4"))->text(),
            QStringLiteral("round 49"));
  EXPECT_TRUE(left().isEmpty()) << "the table is not left";

  burst.clear();
  for (int i = 1; i <= 20; ++i) burst += snapshot("Table " + QByteArray::number(i), QByteArray());
  burst += ScriptedServer::frame(1, 10, QByteArray());
  server.sendRaw(burst);
  ASSERT_TRUE(waitUntil([&] { return server.countOf(1, 10) == 2; }, 60000)) << "the ping is answered";
  QStringList open;
  for (Game *g : windows->loadedTables()) open << g->TableName();
  QStringList expectedOpen{QStringLiteral("Fun Table")};
  QList<QByteArray> expectedLeft;
  for (int i = 1; i <= 20; ++i) {
    if (i < 8)
      expectedOpen << QStringLiteral("Table %1").arg(i);
    else
      expectedLeft << "Table " + QByteArray::number(i);
  }
  EXPECT_EQ(open, expectedOpen);
  EXPECT_EQ(left(), expectedLeft);
  const auto boxes = [] {
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out << box;
    return out;
  };
  ASSERT_EQ(boxes().size(), 1) << "one box for every table refused";
  QMessageBox *box = boxes().first();
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_TRUE(box->text().contains(QStringLiteral("8 tables"))) << box->text().toStdString();
  EXPECT_TRUE(box->text().contains(QStringLiteral("Table 20"))) << box->text().toStdString();
  // Once the member has closed it, the next refusal opens a box again.
  box->close();
  server.sendRaw(snapshot("Table 22", QByteArray()));
  ASSERT_TRUE(waitUntil([&] { return left().size() == expectedLeft.size() + 1; }));
  ASSERT_EQ(boxes().size(), 1);
  EXPECT_TRUE(boxes().first()->text().contains(QStringLiteral("Table 22")));
  boxes().first()->close();
  expectedLeft << "Table 22";

  // Closing a table leaves it and makes room for the next.
  windows->loadedTables().first()->close();
  ASSERT_TRUE(waitUntil([&] { return left().size() == expectedLeft.size() + 1; }));
  EXPECT_EQ(left().last(), latin("Fun Table"));
  server.sendRaw(snapshot("Table 21", QByteArray()));
  ASSERT_TRUE(waitUntil([&] { return windows->IsAtTable(QStringLiteral("Table 21")); }));
  EXPECT_EQ(windows->loadedTables().size(), 8);
}

// A table message changes nothing for a table with no window, so however
// malformed it leaves no error-log entry; with the table's window open,
// each malformed one leaves one. A message that names no table at all is
// judged either way.
TEST(Session, AMalformedTableMessageIsAnErrorOnlyWhereItsTableHasAWindow) {
  ScriptedServer server;
  Program p(server.port());
  ASSERT_TRUE(p.passwordsIn());
  p.login()->loginButton()->click();
  p.logIn(server, "Alice", "alice-pass");
  const ErrorLog &log = p.startup.errorLog();
  const auto record = [](QByteArrayList fields) { return fields.join('\x02'); };
  const QByteArray kTable = "<table>";
  const struct {
    int subtype;
    QByteArrayList fields;
  } malformed[] = {
      {2, {record({"Bob", "9", "500", "True"}), kTable}},  // seat 9
      {3, {record({"Bob", "2", "lots", "True"}), kTable}},
      {5, {kTable, "Bob"}},  // no text
      {7, {kTable}},         // no stage
      {7, {kTable, "1", "5", "x", "6"}},
      {8, {kTable, "lots"}},
      {9, {kTable, "x", "Bob", "Raise"}},
      {10, {kTable}},
      {12, {kTable, "9", "0", "1"}},
      {12, {kTable, "3", "0"}},
      {13, {kTable, "", "500", "9"}},
      {14, {kTable}},
      {15, {kTable}},
  };
  const QList<QPair<int, QByteArray>> unnamed = {{8, {}}, {2, record({"Bob", "2", "500", "True"})}};
  int pings = 0;
  // Every message for `table`, then a ping, whose answer says all were read.
  const auto sendAll = [&](const QByteArray &table) {
    QByteArray burst;
    for (const auto &m : malformed) {
      QByteArrayList fields = m.fields;
      std::replace(fields.begin(), fields.end(), kTable, table);
      burst += ScriptedServer::frame(7, m.subtype, fields.join('\x01'));
    }
    for (const auto &[subtype, payload] : unnamed) burst += ScriptedServer::frame(7, subtype, payload);
    burst += ScriptedServer::frame(1, 10, QByteArray());
    server.sendRaw(burst);
    ++pings;
    return waitUntil([&] { return server.countOf(1, 10) == pings; });
  };

  const int before = log.count();
  ASSERT_TRUE(sendAll("Fun Table"));
  EXPECT_EQ(log.count() - before, unnamed.size()) << log.text().toStdString();

  const QByteArray seat = record({"Alice", "1", "500", "True"});
  server.send(7, 1, QByteArrayList{"Fun Table", "", seat, "0", "0", "0"}.join('\x01'));
  ASSERT_TRUE(waitUntil([&] { return p.startup.windows()->IsAtTable(QStringLiteral("Fun Table")); }));
  const int opened = log.count();
  ASSERT_TRUE(sendAll("FUN TABLE"));
  EXPECT_EQ(log.count() - opened, std::size(malformed) + unnamed.size()) << log.text().toStdString();
  for (const auto &m : malformed)
    EXPECT_TRUE(log.text().contains(QStringLiteral("Data: 7 %1 ").arg(m.subtype))) << m.subtype;
}
