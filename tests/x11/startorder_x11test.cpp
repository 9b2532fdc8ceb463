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

#include <gtest/gtest.h>

namespace {

using xdesktop::kSnapQuietMs;
using xdesktop::rectText;

class StartOrder : public xdesktop::DesktopTest {
 protected:
  // The program window that has the X input focus, if any.
  QWidget *focused() { return xdesktop::programWindow(keyboard.focus()); }

  xdesktop::Keyboard keyboard;
};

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

  ChatMain *main = p.windows().main();
  ASSERT_TRUE(waitUntil([&] { return p.windows().loadedRoom() != nullptr; }));
  ChatRoom *room = p.windows().loadedRoom();
  for (QWidget *w : {static_cast<QWidget *>(main), static_cast<QWidget *>(room)})
    ASSERT_TRUE(waitUntil([&] { return xdesktop::wmState(w) == 1 && xdesktop::onScreen(w); }, 10000));
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  QTest::qWait(kSnapQuietMs);
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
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
