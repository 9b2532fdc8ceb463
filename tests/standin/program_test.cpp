#include "rawclient.h"
#include "support/testhelpers.h"

#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace msg;

namespace {

// The built program, started as the run command starts it.
struct Program {
  QTemporaryDir dir;
  QProcess process;
  quint16 port = 0;
  QByteArray out;

  explicit Program(QStringList extra = {}) {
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

TEST(Program, RefusesBadOptions) {
  for (const QStringList &args : {QStringList{"--port", "70000"}, QStringList{"--ping-interval", "soon"},
                                  QStringList{"--max-per-address", "0"}}) {
    QProcess p;
    p.start(QStringLiteral(STANDIN_PROGRAM), args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
  }
}

}  // namespace
