/*
 * Runs a tinyproxy child process from a configuration written to a temporary folder, and manages
 * the process-wide Qt proxy setting. Starting is a loop of whole attempts: pick a free port, write
 * the file, launch, then read the merged output until the proxy says it accepts connections or
 * exits. The port and error text always describe the latest attempt, so the port is of use only
 * after a successful start.
 */
#include "support/tinyproxy.h"

#include "support/testhelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QTcpServer>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

bool TinyProxy::start(quint16 allowedPort, const QString &user, const QString &password) {
  if (!QFileInfo(QString::fromLatin1(kProgram)).isExecutable()) {
    m_error = QStringLiteral("tinyproxy is not installed at %1 (scripts/setup installs it)").arg(kProgram);
    return false;
  }
  // The free port found here may be taken by another test before tinyproxy
  // binds it; a connection would then reach that test's listener. So only
  // tinyproxy's own word that it accepts counts, and a lost port is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (startOnce(allowedPort, user, password)) return true;
  }
  return false;
}

bool TinyProxy::startOnce(quint16 allowedPort, const QString &user, const QString &password) {
  {
    // Port 0 has the system choose a free one. The inner scope closes the probe, which must let go
    // of the port before tinyproxy can bind it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
  }
  QString config = QStringLiteral(
                       "Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 8\n"
                       "LogLevel Info\nConnectPort %2\n")
                       .arg(m_port)
                       .arg(allowedPort);
  if (!user.isEmpty()) config += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
  if (::getuid() != 0) {
    // Not root: it must run as ourselves.
    if (const passwd *pw = ::getpwuid(::getuid())) config += QStringLiteral("User %1\n").arg(pw->pw_name);
    if (const group *gr = ::getgrgid(::getgid())) config += QStringLiteral("Group %1\n").arg(gr->gr_name);
  }
  const QString path = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
    m_error = QStringLiteral("cannot write %1").arg(path);
    return false;
  }
  // Flushes the buffered text to disk before tinyproxy reads it.
  file.close();
  m_process.setProcessChannelMode(QProcess::MergedChannels);
  // With -d it stays in the foreground, so m_process follows the proxy itself and its state and
  // output can be relied on below.
  m_process.start(QString::fromLatin1(kProgram), {QStringLiteral("-d"), QStringLiteral("-c"), path});
  if (!m_process.waitForStarted(5000)) {
    m_error = QStringLiteral("tinyproxy did not start: %1").arg(m_process.errorString());
    return false;
  }
  QByteArray said;
  const bool up = waitUntil(
      [&] {
        said += m_process.readAll();
        return said.contains("Accepting connections") || m_process.state() == QProcess::NotRunning;
      },
      5000);
  said += m_process.readAll();
  // The wait also ends when the process exits, for instance on a lost port, so `up` alone does not
  // mean it is running.
  if (up && m_process.state() == QProcess::Running) return true;
  m_error = QStringLiteral("tinyproxy did not listen: %1").arg(QString::fromLocal8Bit(said));
  if (m_process.state() != QProcess::NotRunning) {
    // The next attempt reuses m_process, and QProcess refuses to start while its earlier program
    // still runs.
    m_process.kill();
    m_process.waitForFinished(1000);
  }
  return false;
}

TinyProxy::~TinyProxy() {
  if (m_process.state() != QProcess::NotRunning) {
    m_process.terminate();
    // SIGTERM first gives it 3 seconds to end by itself; the wait after a kill reaps it before
    // m_process is destroyed.
    if (!m_process.waitForFinished(3000)) m_process.kill();
    m_process.waitForFinished(1000);
  }
}

ApplicationProxy::~ApplicationProxy() {
  // Order matters: setting an application proxy turns off the system configuration, so that is
  // turned on last. The proxy set before this object is not saved, so nested objects do not
  // restore each other's.
  QNetworkProxy::setApplicationProxy(QNetworkProxy::DefaultProxy);
  QNetworkProxyFactory::setUseSystemConfiguration(true);
}

QString outsideAddress() {
  for (const QHostAddress &a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  return {};
}
