#include "rawclient.h"
#include "support/testhelpers.h"

#include <QProcess>
#include <QRegularExpression>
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

TEST(Program, RefusesBadOptions) {
  for (const QStringList &args : {QStringList{"--port", "70000"}, QStringList{"--ping-interval", "soon"}}) {
    QProcess p;
    p.start(QStringLiteral(STANDIN_PROGRAM), args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
  }
}

}  // namespace
