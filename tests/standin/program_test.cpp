#include "rawclient.h"
#include "support/testhelpers.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <vector>

using namespace msg;

namespace {

// The built program, started as the run command starts it.
struct Program {
  QTemporaryDir dir;
  QProcess process;
  quint16 port = 0;
  QByteArray out;

  // `files`: the most the program may open, when given.
  explicit Program(QStringList extra = {}, rlim_t files = 0) {
    if (files)
      process.setChildProcessModifier([files] {
        const rlimit limit{files, files};
        ::setrlimit(RLIMIT_NOFILE, &limit);
      });
    process.setProgram(QStringLiteral(STANDIN_PROGRAM));
    process.setArguments(QStringList{"--port", "0", "--data", dir.filePath("data")} + extra);
    QObject::connect(&process, &QProcess::readyReadStandardOutput,
                     [this] { out += process.readAllStandardOutput(); });
    process.start();
    const QRegularExpression listening("listening on 127\\.0\\.0\\.1:(\\d+)");
    waitUntil([&] {
      const auto m = listening.match(QString::fromUtf8(out));
      if (m.hasMatch()) port = m.captured(1).toUShort();
      return port != 0 || process.state() == QProcess::NotRunning;
    });
  }
  ~Program() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished();
    }
  }
};

TEST(Program, ServesUntilASignalStopsItCleanly) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    Program p({"--log", "--ping-interval", "0.05"});
    ASSERT_NE(p.port, 0) << p.out.toStdString();
    RawClient alice(p.port);
    ASSERT_TRUE(alice.signOn("Alice", "alice-pass"));
    EXPECT_TRUE(alice.next(out::SessionPing)) << "--ping-interval is honoured";

    ::kill(static_cast<pid_t>(p.process.processId()), sig);
    ASSERT_TRUE(p.process.waitForFinished(10000));
    EXPECT_EQ(p.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.process.exitCode(), 0);
    EXPECT_TRUE(alice.waitClosed());
    p.out += p.process.readAllStandardOutput();
    EXPECT_TRUE(p.out.contains("<- 1/1 SessionLogin Alice:***"));
    EXPECT_FALSE(p.out.contains("alice-pass"));
    EXPECT_TRUE(p.out.contains("tavemo-standin stopped"));
  }
}

// A plain HTTP/1.0 GET on loopback: the status line and the body.
std::pair<QByteArray, QByteArray> httpGet(quint16 port, const QByteArray &path) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(5000)) return {};
  socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray reply;
  while (socket.waitForReadyRead(5000)) reply += socket.readAll();
  const qsizetype head = reply.indexOf("\r\n\r\n");
  return {reply.left(reply.indexOf("\r\n")), head < 0 ? QByteArray() : reply.mid(head + 4)};
}

// With --web-port the help, news and ads pages and the sample weather and
// radio replies are served on loopback, and the ad banner names the ads
// page; nothing else is served.
TEST(Program, ServesTheServicePagesOverHttp) {
  Program p({"--web-port", "0"});
  ASSERT_NE(p.port, 0) << p.out.toStdString();
  // The web line comes after the one the fixture waits for, in a write of its own.
  const QRegularExpression webLine("web pages on 127\\.0\\.0\\.1:(\\d+)");
  QRegularExpressionMatch m;
  waitUntil([&] {
    m = webLine.match(QString::fromUtf8(p.out));
    return m.hasMatch() || p.process.state() == QProcess::NotRunning;
  });
  ASSERT_TRUE(m.hasMatch()) << p.out.toStdString();
  const quint16 web = m.captured(1).toUShort();
  const struct {
    const char *path;
    const char *status;
    const char *contains;
  } cases[] = {{"/help/", "HTTP/1.0 200 OK", "Tavemo Help"},
               {"/news/", "HTTP/1.0 200 OK", "Tavemo News"},
               {"/ads/?ad=1", "HTTP/1.0 200 OK", "development server"},
               {"/help", "HTTP/1.0 200 OK", "Tavemo Help"},
               {"/../accounts.json", "HTTP/1.0 404 Not Found", ""},
               {"/standin/pages/help.html", "HTTP/1.0 404 Not Found", ""},
               {"/", "HTTP/1.0 404 Not Found", ""},
               // The weather and radio look-ups, as the client asks for them.
               {"/weather/local/10001?cc=*", "HTTP/1.0 200 OK", "<dnam>New York, NY (10001)</dnam>"},
               {"/weather/local/90210?cc=*", "HTTP/1.0 200 OK", "<dnam>Beverly Hills, CA (90210)</dnam>"},
               {"/weather/local/99999?cc=*", "HTTP/1.0 200 OK", "Invalid location provided</err></error>"},
               {"/weather/local/unknown", "HTTP/1.0 404 Not Found", ""},
               {"/weather/local/../../help/", "HTTP/1.0 404 Not Found", ""},
               {"/weather/local/", "HTTP/1.0 404 Not Found", ""},
               {"/7.html", "HTTP/1.0 200 OK", "<body>12,1,40,100,30,128,Tavemo Radio - Sample Song, Live</body>"}};
  for (const auto &c : cases) {
    const auto [status, body] = httpGet(web, c.path);
    EXPECT_EQ(status, c.status) << c.path;
    EXPECT_TRUE(body.contains(c.contains)) << c.path;
  }
  RawClient alice(p.port);
  alice.send(in::SessionHello, "6.1.0");
  ASSERT_TRUE(alice.next(out::SessionLoginPrompt));
  alice.send(in::SessionLogin, "Alice:alice-pass");
  EXPECT_EQ(alice.next(out::SessionAdBanner), QStringLiteral("http://127.0.0.1:%1/ads/").arg(web));
}

// Connections that say nothing and are never read, from loopback addresses
// of their own; those the server closes are let go.
class IdleCrowd {
 public:
  explicit IdleCrowd(quint16 port) : m_port(port) {}
  ~IdleCrowd() {
    for (const pollfd &p : m_held) ::close(p.fd);
  }

  // False when no connection could be started.
  bool open(quint32 from) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(m_port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0 &&
         errno != EINPROGRESS)) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    m_held.push_back({fd, POLLIN, 0});
    return true;
  }

  // Lets go of those the server has closed; how many are still held.
  std::size_t reap() {
    ::poll(m_held.data(), m_held.size(), 0);
    std::erase_if(m_held, [](const pollfd &p) {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return false;
      ::close(p.fd);
      return true;
    });
    return m_held.size();
  }

 private:
  quint16 m_port;
  std::vector<pollfd> m_held;
};

// 127.0.0.`last`
quint32 loopback(int last) {
  return 127u << 24 | quint32(last);
}

// Every member comes from 127.0.0.1, as those who never sign on may too:
// neither a crowd of them from that address nor one from many addresses,
// past what the server may open, keeps a member from signing on.
TEST(Program, ConnectionsThatNeverSignOnLockNoMemberOut) {
  // As many for this test as it may have: it holds what the server has not
  // closed yet.
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  own.rlim_cur = own.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &own);
  Program p({}, 1024);
  ASSERT_NE(p.port, 0) << p.out.toStdString();
  IdleCrowd idle(p.port);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(idle.open(loopback(1)));
  RawClient alice(p.port);
  ASSERT_TRUE(alice.signOn("Alice", "alice-pass")) << "after 300 from the members' address";

  constexpr int kCrowd = 20000;
  constexpr int kAddresses = 80;
  constexpr int kBetweenMembers = 1000;
  for (int i = 0; i < kCrowd; ++i) {
    ASSERT_TRUE(idle.open(loopback(2 + i % kAddresses))) << i;
    if ((i + 1) % kBetweenMembers != 0) continue;
    RawClient member(p.port);
    ASSERT_TRUE(member.signOn("Bob", "bob-pass"))
        << "after " << i + 1 << " from " << kAddresses << " addresses";
    // What the server has closed is let go here; while it holds them all,
    // this test would run out of files before the crowd is through.
    ASSERT_LT(idle.reap(), std::size_t(4 * kBetweenMembers)) << "the server holds them all";
  }
  EXPECT_TRUE(alice.sync());
}

TEST(Program, RefusesBadOptions) {
  for (const QStringList &args : {QStringList{"--port", "70000"}, QStringList{"--ping-interval", "soon"},
                                  QStringList{"--ping-misses", "0"}, QStringList{"--max-per-address", "0"}}) {
    QProcess p;
    p.start(QStringLiteral(STANDIN_PROGRAM), args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
  }
}

}  // namespace
