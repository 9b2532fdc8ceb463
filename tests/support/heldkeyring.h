#pragma once

// The test's own Secret Service (tests/support/secretservice) on the private
// session bus the test program runs on (privatebus.sh). It keeps passwords
// in memory and holds every call until answer(): the client's keyring
// requests meet their deadline first, and the keyring's answers come after
// it. Header only: the tests that use it are given SECRET_SERVICE_PROGRAM.

#include "support/testhelpers.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

class HeldKeyring {
 public:
  HeldKeyring() = default;
  HeldKeyring(const HeldKeyring &) = delete;
  HeldKeyring &operator=(const HeldKeyring &) = delete;
  // Closing its input ends it.
  ~HeldKeyring() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }

  // Starts the service and waits until it owns its name on the bus; false
  // with error() set when the test is not on a private bus or it fails.
  bool start() {
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus.isEmpty() || bus != qgetenv("TAVEMO_PRIVATE_BUS")) {
      m_error =
          QStringLiteral("not on a private session bus: run the test through tests/support/privatebus.sh");
      return false;
    }
    m_process.start(QStringLiteral(SECRET_SERVICE_PROGRAM), QStringList());
    if (!waitUntil([this] { return said("ready\n") || m_process.state() == QProcess::NotRunning; }, 10000) ||
        m_process.state() == QProcess::NotRunning) {
      m_error = QStringLiteral("the Secret Service did not come up: ") +
                QString::fromLocal8Bit(m_process.readAllStandardError());
      return false;
    }
    return true;
  }
  QString error() const { return m_error; }

  // Waits until it holds a call, that is until a keyring request reached it.
  bool waitHeld() {
    return waitUntil([this] { return said("held "); }, 10000);
  }
  // Answers every held call, and every later one at once.
  void answer() {
    m_process.write("answer\n");
    m_process.waitForBytesWritten(5000);
  }
  // Answers every held call and every later one at once, but for the saves:
  // those it holds until answer().
  void answerAllButSaves() {
    m_process.write("answer all but saves\n");
    m_process.waitForBytesWritten(5000);
  }
  // Waits until it has said `text` ("stored alice", "deleted alice": an
  // item with that user attribute came or went).
  bool waitSaid(const QByteArray &text, int timeoutMs = 10000) {
    return waitUntil([&] { return said(text + '\n'); }, timeoutMs);
  }
  // Whether it has said `text` by now.
  bool hasSaid(const QByteArray &text) { return said(text + '\n'); }

 private:
  bool said(const QByteArray &text) {
    m_out += m_process.readAllStandardOutput();
    return m_out.contains(text);
  }

  QProcess m_process;
  QByteArray m_out;
  QString m_error;
};
