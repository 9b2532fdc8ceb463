// A server that sends room lines faster than the client handles them, for a
// minute (TAVEMO_FLOOD_SECONDS), against the program as it starts and logs
// in: room lines with styles and links written as fast as the network takes
// them, a ping every half second among them. Prints what the server got
// into the network, the client's resident memory at its peak over what it
// held before the flood (as ps shows it), and how long each ping waited for
// its answer from the moment the network took it. A flood that grows the
// client past 2 GB is stopped there.

#include "connection/framesplitter.h"
#include "support/scriptedserver.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray frame(int type, int subtype, const QByteArray &payload) {
  return ScriptedServer::frame(type, subtype, payload);
}

// The server's side on a thread of its own: the login as the program expects
// it, then the flood once go() is called.
class FloodServer {
 public:
  FloodServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listen, 1);
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
  }
  ~FloodServer() {
    stop = true;
    m_thread.join();
    ::close(m_listen);
  }
  void go(int seconds) {
    m_seconds = seconds;
    m_go = true;
  }

  quint16 port = 0;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};  // the flood is over and its last ping answered
  std::atomic<qint64> sent{0};
  std::atomic<int> pings{0};
  std::atomic<int> pongs{0};
  std::mutex mutex;
  std::vector<double> waits;  // seconds from each ping taken by the network to its answer

 private:
  void run() {
    pollfd waiting{m_listen, POLLIN, 0};
    while (!stop && ::poll(&waiting, 1, 50) == 0) {
    }
    if (stop) return;
    m_fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    // The login: hello, password, the ad, then the settings and a room.
    if (!expect(1, 4)) return;
    write(frame(1, 4, "Please log in."));
    if (!expect(1, 1)) return;
    write(frame(1, 1, "Alice") + frame(1, 5, "<body>ad</body>"));
    if (!expect(1, 5)) return;
    write(frame(1, 6, "True;False;0;1;5;-1;False") + frame(2, 4, "Lobby"));
    while (!m_go && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    flood();
    ::close(m_fd);
  }

  void flood() {
    const QByteArray line =
        "Lobby:Mallory:<b><i><font color='#AA3300' size='4' face='Arial'>styled words</font></i></b> "
        "and <u>more</u> see http://www.example.com/page and <a href='https://x.example/a'>a link</a> "
        "or www.example.org/next, <font color='#0033AA'>again</font> :) ";
    QByteArray batch;
    for (int i = 0; batch.size() < 64 * 1024; ++i) batch += frame(2, 7, line + QByteArray::number(i));
    const auto end = Clock::now() + std::chrono::seconds(m_seconds);
    auto nextPing = Clock::now();
    ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    QByteArray out;
    qsizetype at = 0;
    std::vector<qint64> pingEnds;  // where each ping ends in the stream
    std::vector<Clock::time_point> pingTaken;
    qint64 streamAt = 0;
    bool over = false;
    while (!stop) {
      const auto now = Clock::now();
      if (at == out.size()) {
        out.clear();
        at = 0;
        if (!over && (now >= end || m_tooBig)) {
          over = true;
          out = frame(1, 10, "Ping");
        } else if (!over) {
          out = batch;
          if (now >= nextPing) {
            out += frame(1, 10, "Ping");
            nextPing = now + std::chrono::milliseconds(500);
          }
        }
        if (!out.isEmpty() && out.endsWith(frame(1, 10, "Ping"))) {
          ++pings;
          pingEnds.push_back(streamAt + out.size());
          pingTaken.push_back({});
        }
      }
      pollfd p{m_fd, short(POLLIN | (at < out.size() ? POLLOUT : 0)), 0};
      if (::poll(&p, 1, 20) < 0) break;
      if (p.revents & POLLOUT) {
        const ssize_t n = ::send(m_fd, out.constData() + at, size_t(out.size() - at), MSG_NOSIGNAL);
        if (n > 0) {
          at += n;
          streamAt += n;
          sent += n;
          for (size_t i = 0; i < pingEnds.size(); ++i)
            if (pingTaken[i] == Clock::time_point{} && streamAt >= pingEnds[i]) pingTaken[i] = Clock::now();
        }
      }
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        m_in.append(QByteArrayView(buffer, n));
        FrameSplitter::Frame f;
        while (m_in.next(f) == FrameSplitter::Status::Frame) {
          if (f.type() == 1 && f.subtype() == 10) {
            const size_t i = size_t(pongs++);
            if (i < pingTaken.size()) {
              const std::lock_guard lock(mutex);
              waits.push_back(std::chrono::duration<double>(Clock::now() - pingTaken[i]).count());
            }
          }
        }
      }
      if (over && pongs == pings) break;
    }
    done = true;
  }

 public:
  std::atomic<bool> m_tooBig{false};

 private:
  void write(const QByteArray &bytes) {
    for (qsizetype at = 0; at < bytes.size();) {
      const ssize_t n = ::send(m_fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
      if (n <= 0) return;
      at += n;
    }
  }
  // Reads until a frame of that kind comes from the client.
  bool expect(int type, int subtype) {
    for (;;) {
      FrameSplitter::Frame f;
      while (m_in.next(f) == FrameSplitter::Status::Frame)
        if (f.type() == type && f.subtype() == subtype) return true;
      pollfd p{m_fd, POLLIN, 0};
      if (stop || ::poll(&p, 1, 10000) <= 0) return false;
      char buffer[4096];
      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      m_in.append(QByteArrayView(buffer, n));
    }
  }

  int m_listen = -1;
  int m_fd = -1;
  int m_seconds = 60;
  std::atomic<bool> m_go{false};
  FrameSplitter m_in;  // the client's frames
  std::thread m_thread;
};

}  // namespace

TEST(ServerFlood, PeakGrowthAndPingAnswers) {
  const int seconds = qEnvironmentVariableIsSet("TAVEMO_FLOOD_SECONDS")
                          ? qEnvironmentVariableIntValue("TAVEMO_FLOOD_SECONDS")
                          : 60;
  FloodServer server;
  StartedProgram p(server.port);
  ASSERT_TRUE(
      waitUntil([&] { return !p.startup.loginWindow()->accounts().rows().value(0).password.isEmpty(); }));
  p.startup.loginWindow()->loginButton()->click();
  ASSERT_TRUE(waitUntil(
      [&] {
        ChatRoom *rooms = p.windows().loadedRoom();
        return p.session().LoggedIn && rooms && rooms->FindRoomTab(QStringLiteral("Lobby"));
      },
      20000));
  // What the login left settles first.
  const QDeadlineTimer settled(3000);
  waitUntil([&] { return settled.hasExpired(); }, 10000);
  const qint64 before = statusBytes("VmRSS:");
  qint64 peak = before;
  QTimer sample;
  QObject::connect(&sample, &QTimer::timeout, [&] {
    peak = std::max(peak, statusBytes("VmRSS:"));
    if (peak - before > 2'000'000'000) server.m_tooBig = true;
  });
  sample.start(50);
  QElapsedTimer clock;
  clock.start();
  server.go(seconds);
  ASSERT_TRUE(waitUntil([&] { return server.done.load(); }, (seconds + 600) * 1000));
  const double took = clock.elapsed() / 1000.0;
  std::vector<double> waits;
  {
    const std::lock_guard lock(server.mutex);
    waits = server.waits;
  }
  std::sort(waits.begin(), waits.end());
  std::cout << "flood of " << seconds << " s" << (server.m_tooBig ? " (stopped at 2 GB)" : "") << ": "
            << server.sent / 1'000'000 << " MB sent, all handled after " << took << " s; resident "
            << before / 1'000'000 << " MB before, peak growth " << (peak - before) / 1'000'000 << " MB; "
            << server.pongs << " of " << server.pings << " pings answered, wait median "
            << (waits.empty() ? 0 : waits[waits.size() / 2]) << " s, slowest "
            << (waits.empty() ? 0 : waits.back()) << " s\n";
  EXPECT_EQ(server.pongs, server.pings);
}
