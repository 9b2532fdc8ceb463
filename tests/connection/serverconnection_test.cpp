#include "connection/serverconnection.h"
#include "connection/framesplitter.h"
#include "connection/linkerrors.h"
#include "support/clientrig.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray wireFrame(int type, int subtype, QByteArrayView payload) {
  return ScriptedServer::frame(type, subtype, payload);
}

// A client logged in to a scripted server, recording the room lines (2/7)
// it is handed.
struct Connected {
  ScriptedServer server;
  ClientRig client;
  QList<QByteArray> lines;

  explicit Connected(ConnectPurpose purpose = ConnectPurpose::Login) {
    client.connection.setConnectPurpose(purpose);
    client.dispatcher.setHandler(2, 7, [this](QByteArrayView p) -> StepResult {
      lines.append(p.toByteArray());
      if (p == "bad") return Failure{13, QStringLiteral("Type mismatch")};
      return std::nullopt;
    });
    client.connectTo(server.port());
    EXPECT_TRUE(server.waitForClient());
    EXPECT_TRUE(client.waitConnected());
  }
};

// A server on a thread of its own that writes `frames` room lines of
// `payloadSize` bytes as fast as the network takes them, each numbered, with
// a ping after every 64th, and counts the answers the client sends back.
class FloodServer {
 public:
  FloodServer(int frames, qsizetype payloadSize) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 1) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
      ADD_FAILURE() << "the flood server cannot listen";
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this, frames, payloadSize] { run(frames, payloadSize); });
  }
  ~FloodServer() {
    m_stop = true;
    m_thread.join();
    ::close(m_listen);
  }
  quint16 port() const { return m_port; }

  std::atomic<qint64> sent{0};  // bytes the network took
  std::atomic<int> pings{0};
  std::atomic<int> pongs{0};

 private:
  void run(int frames, qsizetype payloadSize) {
    pollfd waiting{m_listen, POLLIN, 0};
    while (!m_stop && ::poll(&waiting, 1, 50) == 0) {
    }
    if (m_stop) return;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    QByteArray out;
    qsizetype outAt = 0;
    FrameSplitter in;  // the client's frames
    int next = 0;
    while (!m_stop) {
      if (outAt == out.size() && next < frames) {
        QByteArray payload = "Lobby:flood:" + QByteArray::number(next) + ':';
        payload.append(QByteArray(payloadSize - payload.size(), 'x'));
        out = wireFrame(2, 7, payload);
        if (++next % 64 == 0) {
          out += wireFrame(1, 10, "Ping");
          ++pings;
        }
        outAt = 0;
      }
      pollfd p{fd, short(POLLIN | (outAt < out.size() ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      if (p.revents & POLLOUT) {
        const ssize_t n = ::send(fd, out.constData() + outAt, size_t(out.size() - outAt), MSG_NOSIGNAL);
        if (n > 0) {
          outAt += n;
          sent += n;
        }
      }
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(QByteArrayView(buffer, n));
        FrameSplitter::Frame f;
        while (in.next(f) == FrameSplitter::Status::Frame)
          if (f.type() == 1 && f.subtype() == 10) ++pongs;
      }
    }
    ::close(fd);
  }

  int m_listen = -1;
  quint16 m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// What the C heap holds in use now.
qint64 heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return qint64(info.uordblks + info.hblkhd);
}

quint16 closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

}  // namespace

TEST(ServerConnection, SendsItsVersionAsHelloAndStartsTheClock) {
  Connected c;
  EXPECT_TRUE(c.server.expectNext(1, 4, "6.1.0"));
  EXPECT_TRUE(c.client.keepAlive.onlineClockRunning());
  EXPECT_EQ(c.client.keepAlive.OnlineTime, "00:00:00:00");
  EXPECT_TRUE(c.client.events.isEmpty());
}

TEST(ServerConnection, SignUpOpensTheFormBeforeItsHello) {
  Connected c(ConnectPurpose::SignUp);
  EXPECT_TRUE(c.server.expectNext(1, 6, "6.1.0"));
  EXPECT_EQ(c.client.events, QStringList{"signUpStarting"});
}

TEST(ServerConnection, CutsFramesWhateverTheArrivals) {
  Connected c;
  // Two frames in one arrival: both, in order.
  c.server.sendRaw(wireFrame(2, 7, "Lobby:a:one") + wireFrame(2, 7, "Lobby:b:two"));
  ASSERT_TRUE(waitUntil([&] { return c.lines.size() == 2; }));
  EXPECT_EQ(c.lines, (QList<QByteArray>{"Lobby:a:one", "Lobby:b:two"}));

  // One frame in three arrivals: taken once, when its last byte arrives,
  // and nothing before it.
  const QByteArray f = wireFrame(2, 7, "Lobby:c:three");
  c.server.sendInPieces(f, {3, 3 + 8});
  ASSERT_TRUE(waitUntil([&] { return c.lines.size() >= 3; }));
  EXPECT_EQ(c.lines.size(), 3);
  EXPECT_EQ(c.lines.last(), "Lobby:c:three");

  // An empty payload is exactly its header.
  c.server.sendRaw(wireFrame(2, 7, "") + wireFrame(2, 7, "x"));
  ASSERT_TRUE(waitUntil([&] { return c.lines.size() == 5; }));
  EXPECT_EQ(c.lines.mid(3), (QList<QByteArray>{"", "x"}));
  EXPECT_EQ(c.client.link.state(), ServerLink::Connected);
}

TEST(ServerConnection, NestedReadTakesEachFrameOnce) {
  Connected c;
  const QByteArray later = wireFrame(2, 7, "B") + wireFrame(2, 7, "C");
  bool nested = false;
  c.client.dispatcher.setHandler(2, 7, [&](QByteArrayView p) -> StepResult {
    c.lines.append(p.toByteArray());
    if (p == "A" && !nested) {
      nested = true;
      // While A is handled, B and C arrive and a nested read takes them.
      c.server.sendRaw(later);
      EXPECT_TRUE(waitUntil([&] { return c.client.link.bytesAvailable() >= later.size(); }));
      c.client.connection.ReadServerPackets();
    }
    return std::nullopt;
  });
  c.server.send(2, 7, "A");
  ASSERT_TRUE(waitUntil([&] { return c.lines.size() == 3; }));
  c.server.send(2, 7, "D");
  ASSERT_TRUE(waitUntil([&] { return c.lines.size() == 4; }));
  EXPECT_EQ(c.lines, (QList<QByteArray>{"A", "B", "C", "D"}));
}

namespace {

// Work in a handler that takes longer than one read may hold the thread.
void outlastReadSlice() {
  QElapsedTimer busy;
  busy.start();
  while (busy.nsecsElapsed() < 2 * ServerConnection::kReadSliceNs) {
  }
}

}  // namespace

// A burst that takes longer than a read may hold the thread is read over
// several turns: what waits in the event loop meanwhile (a paint request,
// posted at low priority) runs between them, and the frames keep their
// order.
TEST(ServerConnection, ALongBurstLetsTheEventLoopTurnAndKeepsItsOrder) {
  Connected c;
  QStringList seen;
  struct Turns : QObject {
    QStringList *seen;
    bool event(QEvent *e) override {
      if (e->type() != QEvent::User) return QObject::event(e);
      *seen << QStringLiteral("turn");
      return true;
    }
  } turns;
  turns.seen = &seen;
  c.client.dispatcher.setHandler(2, 7, [&](QByteArrayView p) -> StepResult {
    seen << QString::fromLatin1(p);
    if (p == "A") {
      QCoreApplication::postEvent(&turns, new QEvent(QEvent::User), Qt::LowEventPriority);
      outlastReadSlice();
    }
    return std::nullopt;
  });
  c.server.sendRaw(wireFrame(2, 7, "A") + wireFrame(2, 7, "B") + wireFrame(2, 7, "C"));
  ASSERT_TRUE(waitUntil([&] { return seen.contains("C"); }));
  EXPECT_EQ(seen, (QStringList{"A", "turn", "B", "C"}));
  EXPECT_EQ(c.client.link.state(), ServerLink::Connected);
}

// The server closes while the client is still reading what it sent before:
// every frame is handled (a ping answered on the way changes nothing), and
// the logged-off transition comes after the last of them.
TEST(ServerConnection, AServerThatClosesDuringALongBurstLosesNoFrame) {
  Connected c;
  c.client.dispatcher.setHandler(2, 7, [&](QByteArrayView p) -> StepResult {
    c.client.events << QString::fromLatin1(p);
    if (p.startsWith("slow")) outlastReadSlice();
    return std::nullopt;
  });
  c.server.sendRaw(wireFrame(2, 7, "slow A") + wireFrame(2, 7, "slow B") + wireFrame(1, 10, "Ping") +
                   wireFrame(2, 7, "C"));
  c.server.closeClient();
  ASSERT_TRUE(waitUntil([&] { return c.client.events.contains("disconnected(true)"); }));
  EXPECT_EQ(c.client.events, (QStringList{"slow A", "slow B", "C", "disconnected(true)"}));
  EXPECT_EQ(c.client.link.state(), ServerLink::Closed);
  EXPECT_EQ(c.client.log.count(), 0);
}

TEST(ServerConnection, FailingHandlerLeavesOneEntryAndTheStreamInStep) {
  Connected c;
  c.server.sendRaw(wireFrame(2, 7, "bad") + wireFrame(2, 7, "good"));
  ASSERT_TRUE(waitUntil([&] { return c.lines.size() == 2; }));
  EXPECT_EQ(c.lines.last(), "good");
  EXPECT_EQ(c.client.log.count(), 1);
  EXPECT_TRUE(c.client.log.text().contains("Type mismatch\r\nData: 2 7 bad"))
      << c.client.log.text().toStdString();
  EXPECT_EQ(c.client.log.title(), "13");
  EXPECT_EQ(c.client.link.state(), ServerLink::Connected);
}

TEST(ServerConnection, DamagedStreamClosesWithOneEntry) {
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"no frame mark", "HTTP/1.0 200 OK\r\n\r\n"},
      {"wrong tag", bytesOf({42, 21, 0, 0, 0, 0, 0, 1, 0, 1})},
      {"oversized length", bytesOf({42, 20, 1, 0, 0, 1, 0, 2, 0, 7})},
      {"junk after a good frame", wireFrame(2, 7, "ok") + "junk"},
  };
  for (const auto &cs : cases) {
    Connected c;
    c.server.sendRaw(cs.bytes);
    ASSERT_TRUE(waitUntil([&] {
      return c.client.link.state() == ServerLink::Closed && c.client.log.count() > 0;
    })) << cs.name;
    EXPECT_EQ(c.client.log.count(), 1) << cs.name;
    EXPECT_EQ(c.client.log.title(), QString::number(linkerror::kDamagedStream)) << cs.name;
    EXPECT_EQ(c.client.events, (QStringList{"loginButtonReset", "disconnected(false)"})) << cs.name;
    // The rest of the bytes change nothing: the server sees the close, and
    // still one entry.
    ASSERT_TRUE(waitUntil([&] { return c.server.clientClosed(); })) << cs.name;
    EXPECT_EQ(c.client.log.count(), 1) << cs.name;
  }
}

TEST(ServerConnection, PeerCloseIsTheLoggedOffTransitionWithSound) {
  Connected c;
  c.server.closeClient();
  ASSERT_TRUE(waitUntil([&] { return !c.client.events.isEmpty(); }));
  EXPECT_EQ(c.client.events, QStringList{"disconnected(true)"});
  EXPECT_EQ(c.client.link.state(), ServerLink::Closed);
  EXPECT_EQ(c.client.log.count(), 0);
}

// How the server ended the session decides whether the client comes back
// by itself: not after a notice that said why (a second copy of the account
// logged in), not after a refused login; after a plain drop it does.
TEST(ServerConnection, AServerThatSaysWhyItClosesIsNotCalledAgainByItself) {
  const struct {
    const char *name;
    QList<std::pair<int, int>> frames;  // sent before the close
    bool reconnect;
    bool refused;
  } cases[] = {
      {"logged in from another place", {{1, 4}, {1, 5}, {1, 10}, {4, 3}}, false, false},
      {"error notice", {{1, 4}, {1, 5}, {4, 2}}, false, false},
      {"server text", {{1, 4}, {1, 5}, {1, 7}}, false, false},
      {"wrong password", {{1, 4}, {4, 3}}, false, true},
      {"refused without a word", {{1, 4}}, false, true},
      {"plain drop", {{1, 4}, {1, 5}, {4, 3}, {1, 10}}, true, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    Connected c;
    c.client.session.ReconnectWanted = true;
    for (const auto &[type, subtype] : k.frames) c.server.send(type, subtype, "text");
    c.server.closeClient();
    ASSERT_TRUE(waitUntil([&] { return c.client.events.contains("disconnected(true)"); }));
    EXPECT_EQ(c.client.session.ReconnectWanted, k.reconnect);
    EXPECT_EQ(c.client.events.contains("loginRefused"), k.refused);
  }
}

// A server that stops reading while the client answers it: the answers
// wait unsent until more than 8 MiB would; then the send fails, the
// connection reads as gone at once (the rest of what arrived with the
// message is not handled), and from the event loop, not inside the send,
// the connection is lost as after a close, with one entry saying why. A
// login the server asked for is not taken as refused.
TEST(ServerConnection, AServerThatStopsReadingIsLostAsAfterACloseWithOneEntry) {
  Connected c;
  c.client.session.ReconnectWanted = true;
  c.server.send(1, 4, "Please log in.");
  c.server.stopReading();
  const OutMessage answer{2, 7, QByteArray(1024 * 1024, 'x')};
  int handled = 0;
  int answered = 0;
  int stateAfter = -1;
  bool sendAfter = true;
  QStringList eventsInside;
  c.client.dispatcher.setHandler(2, 7, [&](QByteArrayView) -> StepResult {
    ++handled;
    while (answered < 64 && c.client.link.SendPacket(answer)) ++answered;
    stateAfter = c.client.link.state();
    sendAfter = c.client.link.SendPacket(OutMessage{1, 10, "Pong"});
    eventsInside = c.client.events;
    return std::nullopt;
  });
  c.server.sendRaw(wireFrame(2, 7, "answer me") + wireFrame(2, 7, "and me"));
  ASSERT_TRUE(waitUntil([&] { return !c.client.events.isEmpty(); }));
  EXPECT_EQ(handled, 1);
  EXPECT_GE(answered, 1);
  EXPECT_LE(qint64(answered) * answer.payload.size(), ServerLink::kMaxUnsentBytes);
  EXPECT_EQ(stateAfter, ServerLink::Error);
  EXPECT_FALSE(sendAfter);
  EXPECT_TRUE(eventsInside.isEmpty()) << eventsInside.join(u',').toStdString();
  EXPECT_EQ(c.client.events, QStringList{"disconnected(true)"});
  EXPECT_EQ(c.client.link.state(), ServerLink::Closed);
  EXPECT_TRUE(c.client.session.ReconnectWanted);
  ASSERT_EQ(c.client.log.count(), 1);
  EXPECT_TRUE(c.client.log.text().contains(
      "The server stopped reading what the client sends: more than 8 MiB would have waited unsent, so the "
      "connection was closed.\r\nHost: 127.0.0.1\r\nPort: " +
      QString::number(c.server.port())))
      << c.client.log.text().toStdString();
}

// A server that sends faster than the client handles is held back by the
// network: what waits inside the client stays within a few megabytes however
// much the server has to send, every line is handled, in order, and every
// ping that reaches the client is answered.
TEST(ServerConnection, AServerFasterThanTheClientWaitsInTheNetworkNotInTheClient) {
  constexpr int kFrames = 1536;
  constexpr qsizetype kPayload = 64 * 1024;  // 96 MiB in all
  ClientRig client;
  int handled = 0;
  bool inOrder = true;
  qint64 peakGrowth = 0;
  qint64 mostAhead = 0;
  FloodServer server(kFrames, kPayload);
  const qint64 before = heapInUse();
  client.dispatcher.setHandler(2, 7, [&](QByteArrayView p) -> StepResult {
    const QByteArray expected = "Lobby:flood:" + QByteArray::number(handled) + ':';
    inOrder = inOrder && p.size() == kPayload && p.startsWith(expected);
    ++handled;
    // Slower than the network: about 64 MiB a second.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
    if (handled % 8 == 0) peakGrowth = std::max(peakGrowth, heapInUse() - before);
    mostAhead = std::max(mostAhead, server.sent - qint64(handled) * (kPayload + 10));
    return std::nullopt;
  });
  client.connectTo(server.port());
  ASSERT_TRUE(waitUntil([&] { return handled == kFrames || !inOrder; }, 120000)) << handled;
  EXPECT_TRUE(inOrder) << "at line " << handled;
  ASSERT_TRUE(waitUntil([&] { return server.pongs == server.pings; }));
  EXPECT_EQ(server.pings, kFrames / 64);
  EXPECT_EQ(client.link.state(), ServerLink::Connected);
  EXPECT_EQ(client.log.count(), 0);
  std::cout << "sent ahead of the handled lines at most " << mostAhead / 1024 << " KiB, heap grown at most "
            << peakGrowth / 1024 << " KiB\n";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The socket's buffer, the reader's and one frame each, with room to spare.
  EXPECT_LT(peakGrowth, 16 * 1024 * 1024);
#endif
}

// Qt reports a reset by the peer as the peer closing; the client then goes
// offline as after a close.
TEST(ServerConnection, ResetEndsTheConnectionLikeAClose) {
  Connected c;
  c.server.resetClient();
  ASSERT_TRUE(waitUntil([&] { return !c.client.events.isEmpty(); }));
  EXPECT_EQ(c.client.events, QStringList{"disconnected(true)"});
  EXPECT_EQ(c.client.link.state(), ServerLink::Closed);
}

TEST(ServerConnection, RefusedConnectionShowsTheOfflineBox) {
  ClientRig client;
  client.connectTo(closedPort());
  ASSERT_TRUE(waitUntil([&] { return client.events.size() >= 3; }));
  EXPECT_EQ(client.events,
            (QStringList{"box(Server is Offline. Please try again later..|Tavemo Chat Service Login.)",
                         "loginButtonReset", "disconnected(false)"}));
  EXPECT_EQ(client.link.state(), ServerLink::Closed);
  EXPECT_EQ(client.log.count(), 0);
}

TEST(ServerConnection, BadAddressShowsItsBoxEvenWhileReconnecting) {
  ClientRig client;
  client.session.ReconnectWanted = true;
  client.session.AutoReconnectFlag = true;
  client.connectTo(1234, QStringLiteral("no such host!"));
  ASSERT_TRUE(waitUntil([&] { return client.events.size() >= 3; }));
  EXPECT_EQ(client.events,
            (QStringList{"countdownStop",
                         "box(Invalid Server/Proxy address please check...|Tavemo Chat Service Login.)",
                         "tray(2)"}));
}

TEST(ServerConnection, RefusedWhileReconnectingRestartsTheCountdownSilently) {
  ClientRig client;
  client.session.ReconnectWanted = true;
  client.session.AutoReconnectFlag = true;
  client.connectTo(closedPort());
  ASSERT_TRUE(waitUntil([&] { return client.events.size() >= 2; }));
  EXPECT_EQ(client.events, (QStringList{"countdownRestart", "tray(2)"}));
}

TEST(ServerConnection, ErrorTableForEveryNumber) {
  using linkerror::reactionFor;
  const struct {
    int number;
    const char *box;  // without automatic reconnect
    bool boxWhenReconnecting;
    bool restart;  // while reconnecting
  } rows[] = {
      {10061, "Server is Offline. Please try again later..", false, true},
      {10060, "Server could not be reached, please try again later..", false, true},
      {10053, "Connection Abort, Please try again...", false, true},
      {87, "Invalid Server/Proxy address please check...", true, false},
      {11001, "No Server was found at this address. Please try alternative server..", true, false},
      {10054, "", false, false},
      {10065, "", false, false},
  };
  for (const auto &row : rows) {
    const auto plain = reactionFor(row.number, false);
    EXPECT_EQ(plain.box, QString::fromLatin1(row.box)) << row.number;
    EXPECT_EQ(plain.log, QString::fromLatin1(row.box).isEmpty()) << row.number;
    EXPECT_FALSE(plain.restartCountdown || plain.stopCountdown) << row.number;
    const auto again = reactionFor(row.number, true);
    EXPECT_EQ(!again.box.isEmpty(), row.boxWhenReconnecting) << row.number;
    EXPECT_EQ(again.restartCountdown, row.restart) << row.number;
    EXPECT_EQ(again.stopCountdown, !row.restart) << row.number;
    EXPECT_EQ(again.log, plain.log) << row.number;
  }
}

TEST(ServerConnection, OtherErrorsGoToTheLogWithHostAndPort) {
  Connected c;
  c.client.connection.OnServerError(10065, QStringLiteral("No route to host"));
  EXPECT_EQ(c.client.log.count(), 1);
  EXPECT_EQ(c.client.log.title(), "10065");
  EXPECT_TRUE(c.client.log.text().contains(
      "No route to host\r\nHost: 127.0.0.1\r\nPort: " + QString::number(c.server.port()) + "\r\n"));
  EXPECT_EQ(c.client.events, (QStringList{"loginButtonReset", "disconnected(false)"}));
  EXPECT_EQ(c.client.link.state(), ServerLink::Closed);
}

TEST(ServerConnection, HandlerThatReconnectsIsNotUndoneByTheOuterRead) {
  Connected c;
  ScriptedServer second;
  c.client.dispatcher.setHandler(2, 7, [&](QByteArrayView) -> StepResult {
    c.client.connectTo(second.port());
    return std::nullopt;
  });
  c.server.sendRaw(wireFrame(2, 7, "switch") + wireFrame(2, 7, "never"));
  ASSERT_TRUE(second.waitForClient());
  EXPECT_TRUE(second.expectNext(1, 4, "6.1.0"));
}
