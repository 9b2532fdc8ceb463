// The program as a member starts it, on an X11 desktop with a window manager
// and a screen of the size TAVEMO_SCREEN names (tests/x11/withdesktop.sh
// makes it): the login window, the sign-on, then the room the on-join
// commands open.

#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/magnetichook.h"
#include "mainwindow/windows/chatmain.h"
#include "rooms/windows/chatroom.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"
#include "x11/xdesktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace {

using xdesktop::kSnapQuietMs;
using xdesktop::rectText;

class StartOrder : public xdesktop::DesktopTest {
 protected:
  // The program window that has the X input focus, if any.
  QWidget *focused() { return xdesktop::programWindow(keyboard.focus()); }

  // The program `p` started against `server`, with "/join Tavemo General
  // Chat" as its on-join command: the member presses Enter on the login
  // window and signs on, and the room window opens. Returns once both
  // windows stand where the program and the window manager put them.
  void startToTheFirstRoom(ScriptedServer &server, StartedProgram &p, ChatMain **main, ChatRoom **room);

  xdesktop::Keyboard keyboard;
};

void StartOrder::startToTheFirstRoom(ScriptedServer &server, StartedProgram &p, ChatMain **main,
                                     ChatRoom **room) {
  p.startup.settings()->PerformList = {QStringLiteral("/join Tavemo General Chat")};
  ChatLogin *login = p.startup.loginWindow();
  ASSERT_TRUE(waitUntil([&] { return xdesktop::wmState(login) == 1 && focused() == login; }, 10000));
  ASSERT_TRUE(waitUntil([&] { return !login->accounts().rows().value(0).password.isEmpty(); }));
  ASSERT_TRUE(keyboard.press(u'\n'));
  ASSERT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1()));
  server.send(1, 4, "Please log in.");
  ASSERT_TRUE(server.expectNext(1, 1, "Alice:alice-pass"));
  server.send(1, 1, "Alice");
  server.send(1, 5, "<body>ad</body>");
  ASSERT_TRUE(server.expectNext(1, 5, "OK"));
  server.send(1, 6, "False;False;False;False;False;False;False");
  ASSERT_TRUE(server.expectNext(2, 4, "Tavemo General Chat"));
  server.send(2, 4, "Tavemo General Chat");
  server.send(2, 5, "Tavemo General Chat:Alice;");

  *main = p.windows().main();
  ASSERT_TRUE(waitUntil([&] { return p.windows().loadedRoom() != nullptr; }));
  *room = p.windows().loadedRoom();
  for (QWidget *w : {static_cast<QWidget *>(*main), static_cast<QWidget *>(*room)})
    ASSERT_TRUE(waitUntil([&] { return xdesktop::wmState(w) == 1 && xdesktop::onScreen(w); }, 10000));
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  QTest::qWait(kSnapQuietMs);
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
}

}  // namespace

// Over a fresh data folder, so nothing is stored for any window: the member
// presses Enter on the login window, signs on, and the on-join command
// "/join Tavemo General Chat" opens the room window. It opens beside the
// buddy list: the frames touch without overlapping, their tops level, both
// wholly on the screen, and the room goes where the member drags the buddy
// list.
TEST_F(StartOrder, TheFirstRoomWindowOpensBesideTheBuddyList) {
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  const QByteArray asked = qgetenv("TAVEMO_SCREEN");
  if (!asked.isEmpty()) {
    ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()), QString::fromLatin1(asked));
  }
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  QCursor::setPos(area.bottomRight());

  ScriptedServer server;
  StartedProgram p(server.port());
  ChatMain *main = nullptr;
  ChatRoom *room = nullptr;
  ASSERT_NO_FATAL_FAILURE(startToTheFirstRoom(server, p, &main, &room));
  xdesktop::snapshot(QStringLiteral("first-room-%1x%2").arg(screen.width()).arg(screen.height()));

  const QRect roomFrame = xdesktop::frameOnScreen(room);
  const QRect mainFrame = xdesktop::frameOnScreen(main);
  const std::string where = xdesktop::expectBeside(roomFrame, mainFrame, area);

  const auto handle = reinterpret_cast<cMagneticWnd::Handle>(room);
  EXPECT_TRUE(waitUntil([&] { return main->Magnet()->magnet().isGlued(handle); }, 5000)) << "not glued";
  // Glued: the member drags the buddy list and the room goes along.
  // Toward the middle of the screen, where both have room to go.
  const QPoint middle = area.center() - roomFrame.united(mainFrame).center();
  const QPoint step(middle.x() < 0 ? -4 : 4, middle.y() < 0 ? -4 : 4);
  xdesktop::dragBy(main, step, 5);
  ASSERT_EQ(xdesktop::frameOnScreen(main).topLeft(), mainFrame.topLeft() + 5 * step);
  EXPECT_TRUE(waitUntil(
      [&] { return xdesktop::frameOnScreen(room).topLeft() == roomFrame.topLeft() + 5 * step; }, 5000))
      << "the room stayed at " << rectText(xdesktop::frameOnScreen(room)).toStdString() << "; " << where;
}

namespace {

// Where the pointer rests while the program starts, in the layout the
// program opens with.
struct Rest {
  const char *what;
  std::function<QPoint(const QRect &mainFrame, const QRect &roomFrame, const QRect &area)> at;
};

void PrintTo(const Rest &rest, std::ostream *out) {
  *out << rest.what;
}

// The middle of the buddy list's side away from the room: its outer frame
// edge, which the window manager sizes it by.
QPoint outerEdge(const QRect &mainFrame, const QRect &roomFrame) {
  return {mainFrame.left() < roomFrame.left() ? mainFrame.left() : mainFrame.right(), mainFrame.center().y()};
}

class FirstRoomDragged : public StartOrder, public ::testing::WithParamInterface<Rest> {
 protected:
  // The member presses at `from` and moves the pointer `steps` times by
  // `step`, then lets go, quickly for a busy program: it runs none of the
  // drag and hears all of it once the button is up. The window manager
  // follows each step (its first pixels move nothing) before the next.
  void dragFast(const QWidget *window, QPoint from, QPoint step, int steps) {
    mouse.moveTo(from);
    mouse.press();
    mouse.sync();
    QRect frame = xdesktop::frameOnScreen(window);
    for (int i = 1; i <= steps; ++i) {
      mouse.moveTo(from + i * step);
      mouse.sync();
      for (int t = 0; t < 100 && xdesktop::frameOnScreen(window) == frame; ++t) QThread::msleep(10);
      frame = xdesktop::frameOnScreen(window);
    }
    mouse.release();
    mouse.sync();
    // The drag ends when the moves stop.
    QTest::qWait(kSnapQuietMs);
    ASSERT_TRUE(xdesktop::syncWithWindowManager());
  }

  // The program and the server it signs on to.
  struct Program {
    ScriptedServer server;
    StartedProgram started{server.port()};
    ChatMain *main = nullptr;
    ChatRoom *room = nullptr;
  };

  // The program started with the pointer resting at `rest`, on to its first
  // room.
  void startWithPointerAt(QPoint rest, std::unique_ptr<Program> &program) {
    mouse.moveTo(rest);
    mouse.sync();
    program = std::make_unique<Program>();
    ASSERT_NO_FATAL_FAILURE(
        startToTheFirstRoom(program->server, program->started, &program->main, &program->room));
  }

  xdesktop::Mouse mouse;
};

}  // namespace

// The pointer rests where the row says while the program starts, on a fresh
// data folder, and the room window opens beside the buddy list. The member
// drags the buddy list's outer frame edge outward, fast: the buddy list
// grows, its edge on the room's stays, and the room stays where it is,
// glued. Then the member drags the buddy list by its title bar, fast: the
// room goes along, edge to edge. The layout comes from a start before,
// with the pointer out of the way.
TEST_P(FirstRoomDragged, TheRoomStaysGluedToTheBuddyList) {
  ASSERT_TRUE(mouse.usable()) << "the X server has no test extension";
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  std::unique_ptr<Program> program;
  ASSERT_NO_FATAL_FAILURE(startWithPointerAt(area.bottomRight(), program));
  const QRect opensMain = xdesktop::frameOnScreen(program->main);
  const QRect opensRoom = xdesktop::frameOnScreen(program->room);
  program.reset();
  const QPoint rest = GetParam().at(opensMain, opensRoom, area);
  ASSERT_NO_FATAL_FAILURE(startWithPointerAt(rest, program));
  ChatMain *main = program->main;
  ChatRoom *room = program->room;
  const QRect mainFrame = xdesktop::frameOnScreen(main);
  const QRect roomFrame = xdesktop::frameOnScreen(room);
  ASSERT_EQ(mainFrame, opensMain) << "the buddy list opened elsewhere this time";
  ASSERT_EQ(roomFrame, opensRoom) << "the room window opened elsewhere this time";
  xdesktop::expectBeside(roomFrame, mainFrame, area);
  const auto handle = reinterpret_cast<cMagneticWnd::Handle>(room);
  ASSERT_TRUE(waitUntil([&] { return main->Magnet()->magnet().isGlued(handle); }, 5000)) << "not glued";
  const std::string from =
      "the pointer rested at " + std::to_string(rest.x()) + "," + std::to_string(rest.y());

  // The outer edge, away from the room.
  const QPoint edge = outerEdge(mainFrame, roomFrame);
  const QPoint outward(mainFrame.left() < roomFrame.left() ? -4 : 4, 0);
  ASSERT_TRUE(area.contains(mainFrame.adjusted(-24, 0, 24, 0))) << "no room to widen the buddy list";
  ASSERT_NO_FATAL_FAILURE(dragFast(main, edge, outward, 6));
  const QRect widened = xdesktop::frameOnScreen(main);
  EXPECT_GT(widened.width(), mainFrame.width()) << "the buddy list did not widen; " << from;
  EXPECT_TRUE(waitUntil([&] { return xdesktop::frameOnScreen(room) == roomFrame; }))
      << "the room moved to " << rectText(xdesktop::frameOnScreen(room)).toStdString() << "; " << from;
  xdesktop::expectBeside(xdesktop::frameOnScreen(room), xdesktop::frameOnScreen(main), area);
  EXPECT_TRUE(waitUntil([&] { return main->Magnet()->magnet().isGlued(handle); }))
      << "came unglued; " << from;

  // By the title bar, toward the middle of the screen.
  const QRect before = xdesktop::frameOnScreen(main);
  const QRect roomBefore = xdesktop::frameOnScreen(room);
  const QPoint middle = area.center() - roomBefore.united(before).center();
  const QPoint step(middle.x() < 0 ? -4 : 4, middle.y() < 0 ? -4 : 4);
  ASSERT_NO_FATAL_FAILURE(dragFast(main, before.topLeft() + QPoint(before.width() / 2, 8), step, 6));
  const QPoint travel = xdesktop::frameOnScreen(main).topLeft() - before.topLeft();
  EXPECT_NE(travel, QPoint()) << "the buddy list did not move; " << from;
  EXPECT_TRUE(waitUntil([&] { return xdesktop::frameOnScreen(room) == roomBefore.translated(travel); }))
      << "the room stayed at " << rectText(xdesktop::frameOnScreen(room)).toStdString()
      << ", the buddy list at " << rectText(xdesktop::frameOnScreen(main)).toStdString() << "; " << from;
}

INSTANTIATE_TEST_SUITE_P(
    WherePointerRests, FirstRoomDragged,
    ::testing::Values(
        Rest{"OnTheBuddyListsOuterEdge",
             [](const QRect &m, const QRect &r, const QRect &) { return outerEdge(m, r); }},
        Rest{"InTheScreensCorner",
             [](const QRect &, const QRect &, const QRect &a) { return a.bottomRight(); }},
        Rest{"InTheBuddyList", [](const QRect &m, const QRect &, const QRect &) { return m.center(); }},
        Rest{"InTheRoomWindow", [](const QRect &, const QRect &r, const QRect &) { return r.center(); }}),
    [](const ::testing::TestParamInfo<Rest> &info) { return std::string(info.param.what); });
