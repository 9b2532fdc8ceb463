#include "directconnect/peersocket.h"

#include "connection/linkerrors.h"
#include "directconnect/toolbarlook.h"
#include "support/pluginfolder.h"
#include "support/testhelpers.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Listening and connecting need the network library, loaded at the first
// use: without it each says why, and the socket stays ready for another try.
TEST(PeerSocket, WithoutTheNetworkLibraryListenAndConnectFailSayingWhy) {
  if (libraryMapped("libtavemonet")) GTEST_SKIP() << "the network library is loaded already in this process";
  QTemporaryDir empty;
  PluginFolder folder(empty.path());
  PeerSocket socket;
  EXPECT_FALSE(socket.listen(0));
  EXPECT_TRUE(socket.lastError().contains(QStringLiteral("network library"))) << socket.lastError().toStdString();
  EXPECT_EQ(socket.state(), SocketState::kClosed);
  EXPECT_EQ(socket.localPort(), 0);

  int number = 0;
  QObject::connect(&socket, &PeerSocket::socketError, [&](int n, const QString &) { number = n; });
  socket.connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("4000"));
  ASSERT_TRUE(waitUntil([&] { return number != 0; }));
  EXPECT_EQ(number, linkerror::kNetworkDown);
  EXPECT_EQ(socket.state(), SocketState::kError);
  EXPECT_EQ(socket.write("x"), -1);
  socket.close();
  EXPECT_EQ(socket.state(), SocketState::kClosed);
}

namespace {

// One connection to the listener: the partner's from 127.0.0.1 ('p'), a
// stranger's from 127.0.0.N (its number).
using Arrivals = QList<int>;
constexpr int kPartner = 1;

std::string spelled(const Arrivals &order) {
  std::string out;
  for (const int from : order) out += (from == kPartner ? std::string("p") : std::to_string(from)) + " ";
  return out;
}

QHostAddress loopback(int n) {
  return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

// Every order of the partner among 1 to `most` strangers from up to
// `addresses` addresses (127.0.0.2 on), each order once up to renaming the
// addresses: a stranger comes from an address already seen or from the next new one.
QList<Arrivals> everyOrder(int most, int addresses) {
  QList<Arrivals> strangers = {{}}, orders;
  for (int length = 1; length <= most; ++length) {
    QList<Arrivals> longer;
    for (const Arrivals &s : std::as_const(strangers)) {
      const int seen = s.isEmpty() ? 1 : *std::max_element(s.begin(), s.end());
      for (int from = 2; from <= std::min(seen + 1, addresses + 1); ++from) longer.append(s + Arrivals{from});
    }
    strangers = longer;
    for (const Arrivals &s : std::as_const(strangers)) {
      for (qsizetype at = 0; at <= s.size(); ++at) {
        Arrivals order = s;
        order.insert(at, kPartner);
        orders.append(order);
      }
    }
  }
  return orders;
}

// Clients connecting to one listener, each from the loopback address it is given.
class Crowd {
 public:
  Crowd() {
    if (!listener.listen(0)) ADD_FAILURE() << listener.lastError().toStdString();
    QObject::connect(&listener, &PeerSocket::connectionRequest, [this] { ++requests; });
  }

  // Connects from 127.0.0.`from`; the client says who it is, which a waiting connection does not read.
  bool arrive(int from) {
    auto s = std::make_unique<QTcpSocket>();
    if (!s->bind(loopback(from), 0)) {
      ADD_FAILURE() << "cannot bind 127.0.0." << from;
      return false;
    }
    s->connectToHost(QHostAddress::LocalHost, quint16(listener.localPort()));
    if (!s->waitForConnected(5000)) {
      ADD_FAILURE() << "no connection from 127.0.0." << from;
      return false;
    }
    s->write(QByteArray::number(from) + ";");
    s->waitForBytesWritten(5000);
    clients.push_back({from, std::move(s)});
    return true;
  }

  // The kernel holds every connection made so far: the listener takes them,
  // in order, at its next turn of the event loop; two turns later they are in.
  void settle() {
    int turns = 0;
    QTimer::singleShot(0, [&turns] {
      ++turns;
      QTimer::singleShot(0, [&turns] { ++turns; });
    });
    EXPECT_TRUE(waitUntil([&] { return turns == 2; }));
  }

  // Clients from `from` (0: every stranger) whose connection is still open.
  int open(int from = 0) const {
    return int(std::count_if(clients.begin(), clients.end(), [from](const Client &c) {
      return (from == 0 ? c.from != kPartner : c.from == from) &&
             c.socket->state() == QAbstractSocket::ConnectedState;
    }));
  }

  // Names the partner's address and takes what it offers: what that connection carried.
  QByteArray offered() {
    listener.setExpectedPeer(QStringLiteral("127.0.0.1"));
    if (requests != 1 || !listener.acceptRequest()) return {};
    EXPECT_TRUE(waitUntil([&] { return listener.bytesAvailable() > 0; }));
    return listener.read(listener.bytesAvailable());
  }

  struct Client {
    int from;
    std::unique_ptr<QTcpSocket> socket;
  };
  PeerSocket listener;
  int requests = 0;
  std::vector<Client> clients;
};

Arrivals parsed(const char *shape) {
  Arrivals out;
  for (const char *c = shape; *c; ++c) out.append(*c == 'p' ? kPartner : *c - '0');
  return out;
}

}  // namespace

// However strangers from other addresses crowd the listener before the
// server has named the partner's address, the partner's connection is the
// one offered once it has, and every stranger is let go.
TEST(PeerSocket, StrangersConnectingBeforeThePartnersAddressIsKnownNeverPushHimOut) {
  {
    QTcpSocket probe;
    if (!probe.bind(loopback(5), 0)) GTEST_SKIP() << "no loopback addresses but 127.0.0.1 here";
  }
  QList<Arrivals> orders = everyOrder(6, 4);
  ASSERT_EQ(orders.size(), 1718);
  // A fourth address after the partner among three; seven connections from two addresses, the partner last.
  orders << parsed("234p5") << parsed("2222233p");
  int lost = 0;
  for (const Arrivals &order : std::as_const(orders)) {
    Crowd crowd;
    for (const int from : order) ASSERT_TRUE(crowd.arrive(from));
    crowd.settle();
    const QByteArray offered = crowd.offered();
    // Every stranger is let go.
    waitUntil([&] { return crowd.open() == 0; });
    if ((offered != "1;" || crowd.open() != 0) && ++lost <= 10)
      ADD_FAILURE() << "the order " << spelled(order) << ": " << crowd.requests
                    << " offers, the one taken said \"" << offered.constData() << "\", " << crowd.open()
                    << " strangers still connected";
  }
  EXPECT_EQ(lost, 0) << "of " << orders.size() << " orders";
}

// Each address holds one place, its newest connection; the places hold as
// many addresses as kMaxWaiting, and one more is turned away at once.
TEST(PeerSocket, EachAddressWaitsOnceAndOnlyAsManyAddressesAsThereArePlaces) {
  {
    QTcpSocket probe;
    if (!probe.bind(loopback(PeerSocket::kMaxWaiting + 1), 0))
      GTEST_SKIP() << "no loopback addresses but 127.0.0.1 here";
  }
  Crowd crowd;
  ASSERT_TRUE(crowd.arrive(kPartner));
  for (int from = 2; from <= PeerSocket::kMaxWaiting + 1; ++from) ASSERT_TRUE(crowd.arrive(from));
  for (int again = 0; again < 3; ++again) ASSERT_TRUE(crowd.arrive(2));
  crowd.settle();
  // The address past the last place and the older connections of 127.0.0.2 are let go.
  ASSERT_TRUE(waitUntil([&] { return crowd.open(PeerSocket::kMaxWaiting + 1) == 0 && crowd.open(2) == 1; }));
  EXPECT_EQ(crowd.listener.waitingCount(), PeerSocket::kMaxWaiting);
  EXPECT_EQ(crowd.open(), PeerSocket::kMaxWaiting - 1);
  EXPECT_EQ(crowd.clients.back().socket->state(), QAbstractSocket::ConnectedState)
      << "the newest of 127.0.0.2 waits";
  EXPECT_EQ(crowd.offered(), "1;");
  EXPECT_TRUE(waitUntil([&] { return crowd.open() == 0; }));
}
