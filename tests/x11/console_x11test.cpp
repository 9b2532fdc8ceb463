// The console on an X11 desktop with a window manager: the member keeps
// typing there while the server's answer to "/myaddress" comes up.

#include "app/consolehandlers.h"
#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "rooms/windows/chatdb.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/registryrig.h"
#include "x11/xdesktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

// Runs the console's on-login commands once, then feeds a server packet straight to the
// dispatcher, so the handler puts up its message box while a command is half typed. The desktop
// base supplies real windows and focus, the rig the session, settings and a sender that records
// what would go out.
struct ConsoleOnTheDesktop : xdesktop::DesktopTest, RegistryRig {};

TEST_F(ConsoleOnTheDesktop, TheAddressBoxTakesNoKeystrokeFromTheConsole) {
  Dispatcher dispatcher{&log};
  ConsoleHandlers handlers{&windows, &session};
  handlers.registerWith(dispatcher);
  session.MyNick = QStringLiteral("Me");
  settings.PerformList = {QStringLiteral("/time")};

  ChatDB *console = windows.console();
  console->EnableConsole(true);
  console->show();
  console->activateWindow();
  // Activation is only a request to the window manager, so the test waits until it is granted.
  ASSERT_TRUE(waitUntil(
      [&] { return xdesktop::onScreen(console) && QApplication::activeWindow() == console; }, 10000));
  console->input()->setFocus();
  console->RunPerformList(PerformPlan::Trigger::SignedOn);
  // This one recorded message is the baseline for the count at the end.
  ASSERT_EQ(sender.sent, QList<OutMessage>{out::SessionCommand(QStringLiteral("/time"))});

  console->input()->setText(QStringLiteral("/"));
  // The cursor goes after the slash with nothing selected, so typing appends.
  console->input()->end(false);
  dispatcher.DispatchServerPacket(2, 14, "10.0.0.1");
  QMessageBox *box = handlers.addressBox();
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(waitUntil([&] { return xdesktop::onScreen(box); }, 10000));
  ASSERT_TRUE(xdesktop::syncWithWindowManager());
  QTest::qWait(200);  // any focus change the window manager makes arrives
  EXPECT_EQ(QApplication::activeWindow(), console);
  // Keys go to whichever widget has focus, so a box that took it would leave the console at "/".
  // Without Enter, nothing is sent.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("join Games"));
  EXPECT_EQ(console->input()->text(), QStringLiteral("/join Games"));
  box->accept();
  QCoreApplication::processEvents();
  EXPECT_EQ(sender.sent.size(), 1) << "the list ran at the sign-on of this login";
}
