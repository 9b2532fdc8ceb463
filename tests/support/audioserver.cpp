/*
 * Runs a private pulseaudio daemon as a child process, with its socket, log and home in a
 * temporary directory. The constructor forks, waits for the socket to appear and then points this
 * process at it through PULSE_SERVER; a failure leaves a text in m_error instead. Later calls act
 * on the child's pid with signals, or ask the server through pactl.
 */
#include "support/audioserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

AudioServer::AudioServer() {
  const QString socket = m_dir.filePath(QStringLiteral("native"));
  const std::string home = QFile::encodeName(m_dir.path()).toStdString();
  const std::string log = QFile::encodeName(m_dir.filePath(QStringLiteral("pulseaudio.log"))).toStdString();
  std::vector<std::string> args = {
      "pulseaudio",
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--use-pid-file=no",
      "-n",
      "--log-level=notice",
      "--log-target=file:" + log,
      "-L",
      "module-native-protocol-unix auth-anonymous=1 socket=" + QFile::encodeName(socket).toStdString(),
      "-L",
      "module-null-sink sink_name=tavemo_test"};
  // These pointers lead into the strings of args, so args must stay unchanged until execvp; the
  // null ends the list.
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    // Killed with this process, however it ends, stopped or not.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl ran would send no signal, but the changed parent id shows
    // it.
    if (getppid() != parent) _exit(1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    execvp("pulseaudio", argv.data());
    _exit(127);
  }
  if (m_pid < 0) {
    m_error = QStringLiteral("could not start pulseaudio");
    return;
  }
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(socket) && waited.elapsed() < 10000 && ::kill(m_pid, 0) == 0) QThread::msleep(25);
  if (!QFileInfo::exists(socket)) {
    m_error = QStringLiteral("pulseaudio did not open its socket (scripts/setup installs it); see ") +
              m_dir.filePath(QStringLiteral("pulseaudio.log"));
    // Keeps the directory, so that the log named in the error can still be read.
    m_dir.setAutoRemove(false);
    return;
  }
  qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket));
}

AudioServer::~AudioServer() {
  resume();
}

int AudioServer::clients() const {
  QProcess list;
  // pactl inherits PULSE_SERVER from this process. A stopped server leaves it waiting, so the
  // result is then -1 after ten seconds.
  list.start(QStringLiteral("pactl"),
             {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("clients")});
  if (!list.waitForFinished(10000) || list.exitCode() != 0) return -1;
  int count = 0;
  for (const QByteArray &line : list.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) ++count;
  return count - 1;  // less the asker
}

void AudioServer::stop() {
  if (m_pid > 0) ::kill(m_pid, SIGSTOP);
}

void AudioServer::resume() {
  if (m_pid > 0) ::kill(m_pid, SIGCONT);
}
