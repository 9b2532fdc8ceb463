#include "support/standinprocess.h"

#include "support/testhelpers.h"

#include <QRegularExpression>

StandinProcess::StandinProcess(const QString &program, const QStringList &extraArgs) {
  m_process.setProgram(program);
  m_process.setArguments(
      QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), dataPath()} +
      extraArgs);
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
  if (!stop(5000)) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}

QByteArray StandinProcess::output() {
  m_out += m_process.readAll();
  return m_out;
}

bool StandinProcess::stop(int timeoutMs) {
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
