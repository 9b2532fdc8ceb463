#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The built stand-in server as a child process on a free loopback port, with
// a fresh data folder. It is stopped (SIGTERM, then killed) when destroyed,
// so no test leaves one running.
class StandinProcess {
 public:
  explicit StandinProcess(const QString &program, const QStringList &extraArgs = {});
  ~StandinProcess();
  StandinProcess(const StandinProcess &) = delete;
  StandinProcess &operator=(const StandinProcess &) = delete;

  // 0 when the server did not report its port in time.
  quint16 port() const { return m_port; }
  // The web pages' port of a server started with --web-port, 0 when it did
  // not report one in time.
  quint16 webPort();
  // Everything the server printed so far.
  QByteArray output();
  QString dataPath() const { return m_dir.filePath(QStringLiteral("data")); }
  // Sends SIGTERM and waits; true for a clean exit with code 0.
  bool stop(int timeoutMs = 10000);
  // Ends the server at once (SIGKILL), as a crash would, and waits for it.
  void kill();
  // Has a server started with --cut-on-usr1 send the first half of a
  // frame and die, and waits for it.
  void cutMidFrame();
  // Holds the server still (SIGSTOP), as a server too busy to answer, and
  // lets it go on (SIGCONT): what came meanwhile waits in its socket.
  void pause();
  void resume();

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  QByteArray m_out;
  quint16 m_port = 0;
  quint16 m_webPort = 0;
  bool m_paused = false;
};

// The frames of the server's `--log` output in which a client sent `words`.
int heardIn(const QByteArray &log, const QString &words);
// Whether a client sent `words` in any frame of the server's `--log` output.
bool heardAnywhere(const QByteArray &log, const QString &words);
