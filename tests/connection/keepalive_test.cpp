/*
 * Checks how the client notices a server that has gone silent. A ping is answered with a Pong and
 * sets PingMisses back to 0, a watchdog tick raises it, and the fifth tick in a row closes the
 * connection. Tests that need a server use LoggedIn, which connects a client to a scripted one;
 * the others call KeepAlive directly. ScaledClock shrinks the minutes so that real timers can run
 * inside a test.
 */
#include "connection/keepalive.h"

#include "foundation/clock.h"
#include "support/clientrig.h"
#include "support/scaledclock.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

namespace {

struct LoggedIn {
  // Declared before client: it has to exist when the client asks for its port, and it outlives the
  // client.
  ScriptedServer server;
  ClientRig client;
  LoggedIn() {
    client.connectTo(server.port());
    EXPECT_TRUE(server.waitForClient());
    // Takes the hello off the queue, so later reads and unreadCount() see only what follows it.
    EXPECT_TRUE(server.expectNext(1, 4, "6.1.0"));
    client.session.LoggedIn = true;
    client.keepAlive.startWatchdog();
  }
};

}  // namespace

TEST(KeepAlive, OnlineClockCountsDaysHoursMinutesSeconds) {
  // The day loses its zero padding once it changes: "00:23:59:59" is followed by "1:00:00:00".
  const struct {
    const char *before, *after;
  } rows[] = {
      {"00:00:00:00", "00:00:00:01"}, {"00:00:00:59", "00:00:01:00"}, {"00:00:59:59", "00:01:00:00"},
      {"00:23:59:59", "1:00:00:00"},  {"1:23:59:59", "2:00:00:00"},   {"9:23:59:59", "10:00:00:00"},
      {"3:04:05:06", "3:04:05:07"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(KeepAlive::nextOnlineTime(QString::fromLatin1(r.before)), r.after) << r.before;
}

TEST(KeepAlive, AnswersEveryPingAndStartsCountingAgain) {
  LoggedIn c;
  // Set above 0 so that the reset by the ping can be seen.
  c.client.keepAlive.PingMisses = 3;
  c.server.sendRaw(ScriptedServer::frame(1, 10, "") + ScriptedServer::frame(1, 10, "anything"));
  EXPECT_TRUE(c.server.expectNext(1, 10, "Pong"));
  EXPECT_TRUE(c.server.expectNext(1, 10, "Pong"));
  EXPECT_EQ(c.client.keepAlive.PingMisses, 0);
}

TEST(KeepAlive, SilentServerTimesOutAtTheFifthTick) {
  // Created before LoggedIn, whose constructor starts the watchdog. Five ticks then take about 300
  // ms.
  ScaledClock fast(0.001);  // one watchdog minute is 60 ms
  LoggedIn c;
  c.client.connection.setConnectPurpose(ConnectPurpose::Login);
  ASSERT_TRUE(waitUntil([&] { return c.client.events.contains("pingTimedOut"); }));
  EXPECT_EQ(c.client.events, QStringList{"pingTimedOut"});
  EXPECT_EQ(c.client.link.state(), ServerLink::Closed);
  EXPECT_FALSE(c.client.keepAlive.watchdogRunning());
  EXPECT_EQ(c.client.keepAlive.PingMisses, 0);
  EXPECT_TRUE(c.client.session.ReconnectWanted);
  EXPECT_TRUE(c.client.session.AutoReconnectFlag);
  EXPECT_FALSE(c.client.session.LoggedIn);
  EXPECT_EQ(c.client.connection.connectPurpose(), ConnectPurpose::None);
  // Nothing was sent after the hello, and the online clock keeps running.
  EXPECT_EQ(c.server.unreadCount(), 0);
  EXPECT_TRUE(c.client.keepAlive.onlineClockRunning());
}

TEST(KeepAlive, RegularPingsKeepTheConnection) {
  ScaledClock fast(0.001);
  LoggedIn c;
  c.server.startPinging(20);
  // Ten watchdog minutes with a ping every twenty seconds.
  waitUntil([] { return false; }, 600);
  c.server.stopPinging();
  EXPECT_FALSE(c.client.events.contains("pingTimedOut"));
  EXPECT_EQ(c.client.link.state(), ServerLink::Connected);
  // Four is the highest count short of a timeout.
  EXPECT_LE(c.client.keepAlive.PingMisses, 4);
  // At 20 ms each, about 30 pings fit into 600 ms; asking for more than 5 leaves room for a slow
  // machine.
  EXPECT_GT(c.server.countOf(1, 10), 5);
}

TEST(KeepAlive, WatchdogTicksToTheTimeout) {
  ClientRig client;
  client.keepAlive.startWatchdog();
  for (int i = 1; i <= 4; ++i) {
    client.keepAlive.PingWatchdogTick();
    EXPECT_EQ(client.keepAlive.PingMisses, i);
  }
  EXPECT_TRUE(client.events.isEmpty());
  client.keepAlive.PingWatchdogTick();
  EXPECT_EQ(client.events, QStringList{"pingTimedOut"});
  EXPECT_EQ(client.keepAlive.PingMisses, 0);
  EXPECT_FALSE(client.keepAlive.watchdogRunning());
}
