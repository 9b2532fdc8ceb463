#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real tinyproxy on 127.0.0.1, started in the foreground for one test and
// stopped when the object goes. Only CONNECT to `allowedPort` is allowed.
class TinyProxy {
 public:
  static constexpr const char *kProgram = "/usr/bin/tinyproxy";

  // Starts it; false with `error()` set when it is missing or does not come up.
  bool start(quint16 allowedPort);
  ~TinyProxy();

  quint16 port() const { return m_port; }
  QString error() const { return m_error; }

 private:
  bool startOnce(quint16 allowedPort);

  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
  QString m_error;
};
