#include "connection/serverlink.h"

#include "connection/floodmeters.h"
#include "connection/linkerrors.h"
#include "connection/serverpacket.h"
#include "foundation/cp1252.h"
#include "foundation/netlibrary.h"
#include "support/pluginfolder.h"
#include "support/testhelpers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A loopback listener that keeps whatever the client sends.
class Peer {
 public:
  Peer() {
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      conn = server.nextPendingConnection();
      QObject::connect(conn, &QTcpSocket::readyRead, [this] { received += conn->readAll(); });
    });
  }
  quint16 port() const { return server.serverPort(); }

  QTcpServer server;
  QTcpSocket *conn = nullptr;
  QByteArray received;
};

struct Connected {
  Peer peer;
  ServerLink link;
  FloodMeters meters;
  FloodMeter room{5};

  Connected() {
    link.setFloodMeters(&meters);
    meters.add(&room);
    link.connectTo(QStringLiteral("127.0.0.1"), peer.port());
    EXPECT_TRUE(waitUntil([&] { return link.state() == ServerLink::Connected && peer.conn; }));
  }
};

}  // namespace

TEST(ServerLink, ClosedSocketSendsNothing) {
  ServerLink link;
  FloodMeters meters;
  FloodMeter room(5);
  meters.add(&room);
  link.setFloodMeters(&meters);
  EXPECT_EQ(link.state(), ServerLink::Closed);
  EXPECT_FALSE(link.SendPacket(OutMessage{1, 4, "6.1.0"}));
  EXPECT_EQ(room.value(), 0);
}

// A window that sends while the link connects (a typing report while the
// relogin is under way) loses its message, not the attempt: the link still
// connects, and only what is sent once connected reaches the server.
TEST(ServerLink, ASendWhileConnectingIsDroppedAndTheAttemptGoesOn) {
  Peer peer;
  ServerLink link;
  int connects = 0;
  QObject::connect(&link, &ServerLink::connected, [&] { ++connects; });
  link.connectTo(QStringLiteral("127.0.0.1"), peer.port());
  ASSERT_EQ(link.state(), ServerLink::Connecting);
  EXPECT_FALSE(link.SendPacket(OutMessage{2, 16, "bob:1"}));
  EXPECT_EQ(link.state(), ServerLink::Connecting);
  ASSERT_TRUE(waitUntil([&] { return link.state() == ServerLink::Connected && peer.conn; }));
  EXPECT_EQ(connects, 1);
  EXPECT_TRUE(link.SendPacket(OutMessage{1, 4, "6.1.0"}));
  const QByteArray hello = *BuildServerPacket("6.1.0", 1, 4);
  EXPECT_TRUE(waitUntil([&] { return peer.received.size() >= hello.size(); }));
  EXPECT_EQ(peer.received, hello);
}

// A host that cannot be an address fails on the next turn; a send before
// it does not swallow the failure.
TEST(ServerLink, ASendBeforeABadAddressFailsLeavesTheFailureToBeTold) {
  ServerLink link;
  QList<int> errors;
  QObject::connect(&link, &ServerLink::socketError, [&](int number, const QString &) { errors << number; });
  link.connectTo(QStringLiteral("not an address"), 5678);
  EXPECT_FALSE(link.SendPacket(OutMessage{2, 16, "bob:1"}));
  EXPECT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
  EXPECT_EQ(errors, QList<int>{linkerror::kBadAddress});
}

TEST(ServerLink, FramesGoOutWholeAndCountOnTheMeters) {
  Connected c;
  EXPECT_TRUE(c.link.SendPacket(OutMessage{2, 2, "Get"}));
  EXPECT_TRUE(c.link.SendPacket(OutMessage{1, 10, ""}));
  EXPECT_TRUE(c.link.SendPacket(OutMessage{2, 16, "bob:1"}));  // typing report
  EXPECT_TRUE(c.link.SendPacket(OutMessage{2, 7, cp1252::toWire(QStringLiteral("caf\u00e9 \u20ac"))}));

  const QByteArray want = *BuildServerPacket("Get", 2, 2) + *BuildServerPacket("", 1, 10) +
                          *BuildServerPacket("bob:1", 2, 16) + *BuildServerPacket("caf\xe9 \x80", 2, 7);
  EXPECT_TRUE(waitUntil([&] { return c.peer.received.size() >= want.size(); }));
  EXPECT_EQ(c.peer.received, want);
  EXPECT_EQ(c.room.value(), 3);  // the typing report does not count
}

TEST(ServerLink, PeerCloseShowsClosingUntilClosed) {
  Connected c;
  c.peer.conn->close();
  EXPECT_TRUE(waitUntil([&] { return c.link.state() == ServerLink::Closing; }));
  EXPECT_FALSE(c.link.SendPacket(OutMessage{1, 4, "x"}));
  EXPECT_EQ(c.link.state(), ServerLink::Closed);
  EXPECT_EQ(c.room.value(), 0);
}

// A reader that takes a burst over several turns is still behind when the
// peer closes: what came before the close is read on a link that stays
// Connected (a send meanwhile fails and ends nothing), and the close is told
// once the reader has caught up.
TEST(ServerLink, APeerCloseWaitsForTheReaderToCatchUp) {
  Connected c;
  int closes = 0;
  QObject::connect(&c.link, &ServerLink::peerClosed, [&] { ++closes; });
  c.link.readerBehind();
  c.peer.conn->write("tail");
  c.peer.conn->close();
  ASSERT_TRUE(waitUntil([&] { return c.link.socket()->state() == NetSocket::State::Unconnected; }));
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(c.link.state(), ServerLink::Connected);
  EXPECT_FALSE(c.link.SendPacket(OutMessage{1, 10, "Pong"}));
  EXPECT_EQ(c.link.state(), ServerLink::Connected);
  EXPECT_EQ(c.room.value(), 0);
  EXPECT_EQ(c.link.takeAll(), "tail");

  c.link.readerCaughtUp();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(c.link.state(), ServerLink::Closing);
  // Caught up, a later close is told at once.
  c.link.close();
  EXPECT_EQ(c.link.state(), ServerLink::Closed);
}

TEST(ServerLink, RefusedConnectionShowsError) {
  quint16 port;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  ServerLink link;
  link.connectTo(QStringLiteral("127.0.0.1"), port);
  EXPECT_TRUE(waitUntil([&] { return link.state() == ServerLink::Error; }));
  link.close();
  EXPECT_EQ(link.state(), ServerLink::Closed);
}

TEST(ServerLink, MessageNumbersOutOfRangeAreNotSent) {
  Connected c;
  EXPECT_FALSE(c.link.SendPacket(OutMessage{70000, 1, "x"}));
  EXPECT_EQ(c.room.value(), 0);
}

// The socket comes from the network library, loaded at the first connect:
// without it a connect fails as a network that is down, saying why, and the
// link can be closed and tried again as after any failure.
TEST(ServerLink, WithoutTheNetworkLibraryAConnectFailsSayingWhy) {
  if (libraryMapped("libtavemonet")) GTEST_SKIP() << "the network library is loaded already in this process";
  QTemporaryDir empty;
  PluginFolder folder(empty.path());
  ServerLink link;
  std::vector<std::pair<int, QString>> errors;
  QObject::connect(&link, &ServerLink::socketError,
                   [&](int number, const QString &description) { errors.emplace_back(number, description); });
  link.connectTo(QStringLiteral("127.0.0.1"), 4000);
  ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors.front().first, linkerror::kNetworkDown);
  EXPECT_TRUE(errors.front().second.contains(QStringLiteral("network library")))
      << errors.front().second.toStdString();
  EXPECT_EQ(link.state(), ServerLink::Error);
  EXPECT_FALSE(link.SendPacket(OutMessage{1, 4, "6.1.0"}));
  link.close();
  EXPECT_EQ(link.state(), ServerLink::Closed);
  EXPECT_EQ(link.bytesAvailable(), 0);
}
