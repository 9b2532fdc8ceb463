// Two members in chat rooms through the built stand-in server: each client
// is the program's own windows and connection parts, offscreen, over a data
// folder prepared by the seed helper. Everything goes through the room
// window as the member uses it.

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/outrooms.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/netlibrary.h"
#include "foundation/session.h"
#include "mainwindow/windows/chatmain.h"
#include "rooms/chatline.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/roommember.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Member = RoomMember;

class RoomChat : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::setScale(0.02);
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob"}), 0);
  }
  void TearDown() override { Clock::setScale(1); }
  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM)};
};

TEST_F(RoomChat, TwoMembersTalkInRoomsAndTheRoomsComeBackAfterADroppedConnection) {
  Member alice(QStringLiteral("Alice"));
  Member bob(QStringLiteral("Bob"));
  alice.logIn();
  bob.logIn();
  const QString lobby = QStringLiteral("Lobby");
  const QString help = QStringLiteral("Help Desk");

  // Both join the Lobby: Alice from a room link's way in, Bob by the main
  // window's route; each sees the other in the user list.
  alice.windows->JoinRoom(QStringLiteral("lobby"), RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(lobby, {"Alice"})) << server.output().toStdString();
  ChatRoom *aliceRooms = alice.room();
  EXPECT_TRUE(aliceRooms->isVisible());
  EXPECT_EQ(aliceRooms->tabStrip()->tabText(0), lobby) << "the room as the server names it";
  bob.windows->JoinRoom(lobby, RoomDirectory::JoinAsk::Window);
  ASSERT_TRUE(bob.hasUsers(lobby, {"Alice", "Bob"}));
  ASSERT_TRUE(alice.hasUsers(lobby, {"Alice", "Bob"}));
  EXPECT_EQ(aliceRooms->statusPanel(2), QStringLiteral("Users: 2"));
  EXPECT_EQ(aliceRooms->floodBar()->maximum(), 10) << "the server's flood limit";

  // A second room each, from the input line.
  alice.type(QStringLiteral("/join Help Desk"));
  ASSERT_TRUE(alice.hasUsers(help, {"Alice"}));
  bob.type(QStringLiteral("/join help desk"));
  ASSERT_TRUE(bob.hasUsers(help, {"Alice", "Bob"}));
  EXPECT_EQ(alice.room()->selectedRoom(), help);
  EXPECT_EQ(alice.room()->windowTitle(), QStringLiteral("2 Channels: (Help Desk)"));

  // Lines in the Lobby reach both, each in its style: the member's own in
  // his colours, the other's in theirs with the unread mark on a tab not
  // shown, the server's notices in the notice colours.
  alice.room()->selectTab(0);
  alice.type(QStringLiteral("hello Bob: <b>welcome</b>"));
  EXPECT_GE(alice.room()->floodBar()->value(), 1) << "the line counts on the meter";
  const ColorScheme colours;
  const ChatLineSettings look = ChatLineSettings::from(alice.settings);
  const ChatLineStyle own{colours.color9, colours.color10, false, 2};
  const ChatLineStyle theirs{colours.color5, colours.color6, false, 2};
  const ChatLineStyle host{colours.color7, colours.color8, false, 2};
  ASSERT_TRUE(alice.sees(lobby, QStringLiteral("welcome")));
  ASSERT_TRUE(bob.sees(lobby, QStringLiteral("welcome")));
  const QString aliceSaw = alice.line(lobby, QStringLiteral("welcome"));
  const QString bobSaw = bob.line(lobby, QStringLiteral("welcome"));
  EXPECT_TRUE(aliceSaw.contains(NickPart(QStringLiteral("Alice:"), own, look))) << aliceSaw.toStdString();
  EXPECT_TRUE(aliceSaw.contains(TextPart(QStringLiteral("hello Bob: <b>welcome</b> "), own)));
  EXPECT_TRUE(bobSaw.contains(NickPart(QStringLiteral("Alice:"), theirs, look))) << bobSaw.toStdString();
  EXPECT_TRUE(bobSaw.contains(TextPart(QStringLiteral("hello Bob: <b>welcome</b> "), theirs)));
  EXPECT_EQ(bob.room()->selectedRoom(), help);
  EXPECT_EQ(bob.room()->tabs().at(0).image, 3) << "Bob has not read the Lobby yet";
  EXPECT_EQ(alice.room()->tabs().at(0).image, 2);
  const QString joined = alice.line(lobby, QStringLiteral("Bob has joined the channel."));
  EXPECT_TRUE(joined.contains(NickPart(QStringLiteral("**ChanHost:"), host, look))) << joined.toStdString();
  EXPECT_TRUE(alice.room()->input(alice.index(lobby))->text().isEmpty());
  EXPECT_EQ(alice.windows->roomHistory().entries().last(), QStringLiteral("hello Bob: <b>welcome</b>"));

  // Bob keeps private messages in his rooms: one reaches every tab.
  bob.settings.ignorepms = 1;
  alice.net->link.SendPacket(out::PmSend(QStringLiteral("Bob"), QStringLiteral("just us")));
  for (const QString &name : {lobby, help}) {
    ASSERT_TRUE(bob.sees(name, QStringLiteral("just us"))) << name.toStdString();
    EXPECT_TRUE(bob.line(name, QStringLiteral("just us"))
                    .contains(NickPart(QStringLiteral(" ** Alice:"), {0x4000, 0x8000, false, 2}, look)));
  }
  bob.settings.ignorepms = 0;

  // Alice's connection drops: her rooms stay, cut off, with the notice.
  alice.windowsSend.sent.clear();
  alice.net->link.socket()->disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return !alice.session.LoggedIn; }));
  const QString dropped = QStringLiteral("You have been disconnected, Please Reconnected to chat..");
  for (const QString &name : {lobby, help}) {
    const QString notice = alice.line(name, dropped);
    EXPECT_TRUE(notice.contains(NickPart(QStringLiteral("Server: "), host, look))) << name.toStdString();
    EXPECT_TRUE(notice.contains(TextPart(dropped + u' ', {0, colours.color8, true, 2})))
        << notice.toStdString();
    EXPECT_TRUE(alice.users(name).isEmpty());
  }
  EXPECT_EQ(alice.room()->statusPanel(2), QStringLiteral("Users: ?"));
  EXPECT_FALSE(alice.room()->sendButton()->isEnabled());
  // The input line keeps the keyboard; what is entered there is refused aloud.
  EXPECT_TRUE(alice.room()->input(alice.index(lobby))->isEnabled());
  ASSERT_TRUE(bob.hasUsers(lobby, {"Bob"}));
  EXPECT_TRUE(bob.sees(lobby, QStringLiteral("Alice has left the channel.")));

  // The relogin comes by itself; each room is asked for on its own timer,
  // in tab order, and comes back "on" with its users.
  ASSERT_TRUE(waitUntil([&] { return alice.session.LoggedIn; }, 15000)) << server.output().toStdString();
  EXPECT_TRUE(alice.sees(lobby, QStringLiteral("Rejoining chat room in 1 second(s).")));
  EXPECT_TRUE(alice.sees(help, QStringLiteral("Rejoining chat room in 2 second(s).")));
  ASSERT_TRUE(alice.hasUsers(lobby, {"Bob", "Alice"}));
  ASSERT_TRUE(alice.hasUsers(help, {"Bob", "Alice"}));
  EXPECT_EQ(alice.sentBy(2, 4), (QStringList{lobby, help}));
  EXPECT_EQ(alice.room()->tabStrip()->count(), 2) << "no tab more";
  EXPECT_TRUE(alice.room()->sendButton()->isEnabled());
  EXPECT_TRUE(bob.sees(help, QStringLiteral("Alice has joined the channel.")));

  // The rejoined room works: Bob's line reaches Alice.
  bob.room()->selectTab(1);
  bob.type(QStringLiteral("welcome back"));
  EXPECT_TRUE(alice.sees(help, QStringLiteral("welcome back")));

  // "/leave" leaves the room it is typed in; the last room's Esc closes
  // the window and leaves every room at once.
  alice.room()->selectTab(alice.room()->tabs().find(help).value());
  alice.type(QStringLiteral("/leave"));
  EXPECT_EQ(alice.sentBy(2, 6), QStringList{help});
  EXPECT_EQ(alice.room()->tabStrip()->count(), 1);
  ASSERT_TRUE(bob.hasUsers(help, {"Bob"}));
  QTest::keyClick(alice.room()->input(alice.index(lobby)), Qt::Key_Escape);
  EXPECT_EQ(alice.sentBy(1, 9), QStringList{QStringLiteral("leaveall")});
  EXPECT_EQ(alice.sentBy(2, 6), QStringList{help}) << "no single leave for the last room";
  ASSERT_TRUE(waitUntil([&] { return alice.room() == nullptr; }));
  EXPECT_TRUE(bob.hasUsers(lobby, {"Bob"}));
  EXPECT_TRUE(alice.session.LoggedIn);
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

// The server means the flood limit it announces: of a burst typed into the
// room, what passes the limit never reaches the other member, and the one
// who typed it is told.
TEST_F(RoomChat, TheFloodLimitTheMeterShowsIsTheServersRule) {
  Member alice(QStringLiteral("Alice"));
  Member bob(QStringLiteral("Bob"));
  alice.logIn();
  bob.logIn();
  const QString lobby = QStringLiteral("Lobby");
  alice.windows->JoinRoom(lobby, RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(lobby, {"Alice"})) << server.output().toStdString();
  bob.windows->JoinRoom(lobby, RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(lobby, {"Alice", "Bob"}))
      << alice.users(lobby).join(',').toStdString() << server.output().toStdString();
  const int limit = alice.room()->floodBar()->maximum();
  ASSERT_EQ(limit, 10);
  // Twice the limit at once: the server's meter drains as the members'
  // do, so the lines past the limit that come in the same few seconds are
  // dropped.
  for (int i = 1; i <= 2 * limit; ++i) alice.type(QStringLiteral("burst %1").arg(i));
  EXPECT_TRUE(bob.sees(lobby, QStringLiteral("burst %1").arg(limit)));
  const auto box = [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible() && b->text().contains("too fast"))
        return b;
    return static_cast<QMessageBox *>(nullptr);
  };
  ASSERT_TRUE(waitUntil([&] { return box() != nullptr; })) << "Alice is told";
  box()->accept();
  bob.type(QStringLiteral("a line from Bob"));
  ASSERT_TRUE(alice.sees(lobby, QStringLiteral("a line from Bob")));
  for (int i = 2 * limit - 3; i <= 2 * limit; ++i)
    EXPECT_TRUE(bob.line(lobby, QStringLiteral("burst %1").arg(i)).isEmpty()) << i;
  EXPECT_TRUE(alice.session.LoggedIn) << "dropped, not yet disconnected";
}

}  // namespace

// The run command points a client's weather and radio look-ups at the
// stand-in's sample replies through the seed helper: "/weather" and
// "/radio" typed into a room print them there.
TEST(RoomLookupsAgainstStandin, WeatherAndRadioAnswerFromTheStandin) {
  Clock::setScale(0.02);
  struct Restore {
    ~Restore() { Clock::setScale(1); }
  } restore;
  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {"--web-port", "0"}};
  ASSERT_NE(server.port(), 0) << server.output().toStdString();
  const quint16 web = server.webPort();
  ASSERT_NE(web, 0) << server.output().toStdString();
  ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--lookups",
                  QStringLiteral("127.0.0.1:%1").arg(web)}),
            0);
  RoomMember alice(QStringLiteral("Alice"));
  alice.logIn();
  const QString lobby = QStringLiteral("Lobby");
  alice.windows->JoinRoom(lobby, RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(lobby, {"Alice"})) << server.output().toStdString();

  alice.type(QStringLiteral("/weather 10001"));
  EXPECT_TRUE(alice.sees(lobby, QStringLiteral("New York, NY (10001)")));
  EXPECT_TRUE(alice.sees(lobby, QStringLiteral("Partly Cloudy")));
  alice.type(QStringLiteral("/weather 99999"));
  EXPECT_TRUE(alice.sees(lobby, QStringLiteral("Invalid location provided")));
  alice.type(QStringLiteral("/radio"));
  EXPECT_TRUE(alice.sees(lobby, QStringLiteral("Online")));
  EXPECT_TRUE(alice.sees(lobby, QStringLiteral("Tavemo Radio - Sample Song, Live")));
  EXPECT_TRUE(alice.line(lobby, QStringLiteral("Error")).isEmpty()) << alice.line(lobby, "Error").toStdString();
}
