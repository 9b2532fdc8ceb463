#include "support/standinprocess.h"

#include "support/testhelpers.h"

#include <QRegularExpression>

#include <csignal>

StandinProcess::StandinProcess(const QString &program, const QStringList &extraArgs) {
  m_process.setProgram(program);
  QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataPath()};
  // A test that speeds the program's clock up shortens the client's ping
  // watchdog with it (five minutes become six seconds at 1/50), while the
  // server's pings keep real time: a minute apart, they would let a slowed
  // run lose its session. A ping each second feeds every sped-up watchdog,
  // and the server still waits five minutes for an answer, as it does at
  // its real pace. The hostile service pings on its own schedule and times
  // each answer.
  if (!extraArgs.contains(QStringLiteral("--ping-interval")) &&
      !extraArgs.contains(QStringLiteral("--hostile")))
    args << QStringLiteral("--ping-interval") << QStringLiteral("1") << QStringLiteral("--ping-misses")
         << QStringLiteral("300");
  m_process.setArguments(args + extraArgs);
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  m_process.start();
  const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
  waitUntil(
      [&] {
        const auto m = listening.match(QString::fromUtf8(output()));
        if (m.hasMatch()) m_port = m.captured(1).toUShort();
        return m_port != 0 || m_process.state() == QProcess::NotRunning;
      },
      15000);
}

quint16 StandinProcess::webPort() {
  // Written apart from the listening line, so it may come a moment later.
  const QRegularExpression web(QStringLiteral("web pages on 127\\.0\\.0\\.1:(\\d+)"));
  waitUntil(
      [&] {
        const auto m = web.match(QString::fromUtf8(output()));
        if (m.hasMatch()) m_webPort = m.captured(1).toUShort();
        return m_webPort != 0 || m_process.state() == QProcess::NotRunning;
      },
      15000);
  return m_webPort;
}

StandinProcess::~StandinProcess() {
  if (m_process.state() == QProcess::NotRunning) return;
  resume();
  if (!stop(5000)) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}

QByteArray StandinProcess::output() {
  m_out += m_process.readAll();
  return m_out;
}

void StandinProcess::pause() {
  if (m_process.state() == QProcess::NotRunning || m_paused) return;
  m_paused = ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP) == 0;
}

void StandinProcess::resume() {
  if (!m_paused) return;
  m_paused = false;
  ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT);
}

bool StandinProcess::stop(int timeoutMs) {
  resume();
  if (m_process.state() != QProcess::NotRunning) {
    m_process.terminate();
    if (!m_process.waitForFinished(timeoutMs)) return false;
  }
  output();
  return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void StandinProcess::kill() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.kill();
  m_process.waitForFinished(5000);
  output();
}

void StandinProcess::cutMidFrame() {
  if (m_process.state() == QProcess::NotRunning) return;
  ::kill(static_cast<pid_t>(m_process.processId()), SIGUSR1);
  if (!m_process.waitForFinished(5000)) m_process.kill();
  m_process.waitForFinished(5000);
  output();
}

int heardIn(const QByteArray &log, const QString &words) {
  int count = 0;
  for (const QByteArray &row : log.split('\n'))
    if (row.contains(" <- ") && QString::fromLatin1(row).contains(words)) ++count;
  return count;
}

bool heardAnywhere(const QByteArray &log, const QString &words) {
  return heardIn(log, words) > 0;
}
