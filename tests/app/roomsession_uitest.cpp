// The room window through the session's messages, against a scripted
// server: joins, removals, the flood limit, the member's address, and a
// ping timeout with the rejoins after the relogin.

#include "app/connectionparts.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/scriptedserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Alice's program, its timers at a hundredth of their length.
struct Program : ScaledClock, StartedProgram {
  explicit Program(quint16 port) : ScaledClock(0.01), StartedProgram(port) {
    // No on-join commands: the member's rooms are the ones the server opens.
    startup.settings()->PerformList.clear();
  }

  ChatRoom *room() { return startup.windows()->loadedRoom(); }
  // The whole login; the member presses the button unless the automatic
  // relogin does.
  void logIn(ScriptedServer &server, bool press = true) {
    greet(server, "<body>ad</body>", press);
    server.send(1, 6, "False;False;False;False;False;False;False");
    ASSERT_TRUE(server.expectNext(1, 11, "Mail-Recv"));
    ASSERT_TRUE(waitUntil([&] { return session().LoggedIn; }));
  }
  QStringList lines(const QString &name) {
    QStringList out;
    if (ChatView *view = room()->view(room()->FindRoomTab(name).value_or(0)))
      for (const QString &l : view->page().lines()) out << l;
    return out;
  }
  bool saw(const QString &name, const QString &part) {
    return waitUntil([&] { return lines(name).filter(part).size() > 0; });
  }
};

TEST(RoomSession, RoomsFollowTheServerAndComeBackAfterAPingTimeout) {
  ScriptedServer server;
  Program p(server.port());
  p.logIn(server);
  // The server pings as a live one does until the test lets the watchdog
  // run out: a busy machine can spend its three seconds before the rooms
  // below are done.
  server.keepClientAlive();
  EXPECT_EQ(p.room(), nullptr) << "no room window before a room";

  server.send(2, 4, "Lobby");
  server.send(2, 5, "Lobby:Alice;@Bob;");
  server.send(2, 4, "Poker Talk");
  server.send(2, 5, "Poker Talk:Alice;");
  ASSERT_TRUE(waitUntil([&] { return p.room() && p.room()->tabStrip()->count() == 2; }));
  ChatRoom *room = p.room();
  EXPECT_TRUE(room->isVisible());
  ASSERT_TRUE(waitUntil([&] { return room->IsInRoom(QStringLiteral("poker talk")); }));
  EXPECT_EQ(room->ListActiveRooms(), QStringLiteral("Lobby;Poker Talk;"));
  // The member picks the newer room's tab.
  room->selectTab(*room->tabs().find(QStringLiteral("Poker Talk")));

  // The server's flood limit: every open meter empties to the new maximum;
  // a limit out of range changes nothing. Each answer to a ping counts on
  // the meters, so the pings pause while the new limit is read, after one
  // that starts the watchdog's count afresh.
  server.stopPinging();
  server.send(1, 10, "");
  server.send(2, 16, "8");
  ASSERT_TRUE(waitUntil([&] { return p.session().FloodLimit == 8; }));
  EXPECT_EQ(room->floodBar()->maximum(), 8);
  EXPECT_EQ(room->floodBar()->value(), 0);
  server.keepClientAlive();
  server.send(2, 16, "0");
  server.send(2, 16, "40000");
  server.send(2, 7, "Lobby:**ChanHost:after the limits");
  ASSERT_TRUE(p.saw(QStringLiteral("Lobby"), QStringLiteral("after the limits")));
  EXPECT_EQ(p.session().FloodLimit, 8);

  // Taken out of a room that is not shown: the shown one stays usable.
  server.send(2, 20, "LOBBY");
  server.send(2, 20, "Nowhere");
  ASSERT_TRUE(p.saw(QStringLiteral("Lobby"), QStringLiteral("You have been removed from this channel...")));
  EXPECT_FALSE(room->IsInRoom(QStringLiteral("Lobby")));
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("Poker Talk"));
  EXPECT_TRUE(room->sendButton()->isEnabled());
  room->selectTab(0);
  EXPECT_FALSE(room->sendButton()->isEnabled());
  EXPECT_TRUE(room->input(1)->isEnabled()) << "the input line keeps the keyboard";
  EXPECT_EQ(room->statusPanel(2), QStringLiteral("Users: 0"));

  // The member's own address, as a number in a box.
  server.send(2, 14, "10.0.0.1");
  ASSERT_TRUE(waitUntil([&] { return p.startup.net()->console->addressBox() != nullptr; }));
  EXPECT_EQ(p.session().LocalAddress, QStringLiteral("167772161"));
  EXPECT_EQ(p.startup.net()->console->addressBox()->text(), QStringLiteral("167772161"));
  p.startup.net()->console->addressBox()->close();

  // No pings: the watchdog ends the connection, every room is cut off.
  server.stopPinging();
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn; }, 15000));
  const QString timedOut =
      QStringLiteral("You have been timed out due to no ping requests, Auto Relogin Enabled..");
  EXPECT_TRUE(p.saw(QStringLiteral("Lobby"), timedOut));
  EXPECT_TRUE(p.saw(QStringLiteral("Poker Talk"), timedOut));
  EXPECT_FALSE(room->IsInRoom(QStringLiteral("Poker Talk")));
  EXPECT_EQ(room->statusPanel(2), QStringLiteral("Users: 0")) << "the tab switch follows the offline step";
  EXPECT_FALSE(room->sendButton()->isEnabled());

  // The automatic relogin: after the sign-on each room is asked for on its
  // timer, in tab order, after the mail request.
  ASSERT_TRUE(waitUntil([&] { return server.connectionCount() == 2; }, 15000));
  EXPECT_GT(server.skipNext(1, 10), 0) << "the client answered the pings";
  p.logIn(server, false);
  EXPECT_TRUE(p.saw(QStringLiteral("Lobby"), QStringLiteral("Rejoining chat room in 1 second(s).")));
  EXPECT_TRUE(p.saw(QStringLiteral("Poker Talk"), QStringLiteral("Rejoining chat room in 2 second(s).")));
  ASSERT_TRUE(server.expectNext(2, 4, "Lobby"));
  ASSERT_TRUE(server.expectNext(2, 4, "Poker Talk"));
  server.keepClientAlive();
  server.send(2, 4, "Poker Talk");
  server.send(2, 5, "Poker Talk:Alice;");
  ASSERT_TRUE(waitUntil([&] { return room->IsInRoom(QStringLiteral("Poker Talk")); }));
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("Poker Talk"));
  EXPECT_TRUE(room->sendButton()->isEnabled());
  EXPECT_EQ(room->tabStrip()->count(), 2);
}

}  // namespace
