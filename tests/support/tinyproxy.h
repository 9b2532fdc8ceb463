#pragma once

#include <QNetworkProxy>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real tinyproxy on 127.0.0.1, started in the foreground for one test and
// stopped when the object goes. Only CONNECT to `allowedPort` is allowed;
// with a `user`, only requests with that user's Basic credentials are.
class TinyProxy {
 public:
  static constexpr const char *kProgram = "/usr/bin/tinyproxy";

  // Starts it; false with `error()` set when it is missing or does not come up.
  bool start(quint16 allowedPort, const QString &user = {}, const QString &password = {});
  ~TinyProxy();

  quint16 port() const { return m_port; }
  QString error() const { return m_error; }

 private:
  bool startOnce(quint16 allowedPort, const QString &user, const QString &password);

  QTemporaryDir m_dir;
  QProcess m_process;
  quint16 m_port = 0;
  QString m_error;
};

// The proxy this process's connections and web requests are given, for one test.
class ApplicationProxy {
 public:
  explicit ApplicationProxy(const QNetworkProxy &proxy) { QNetworkProxy::setApplicationProxy(proxy); }
  ~ApplicationProxy();
  ApplicationProxy(const ApplicationProxy &) = delete;
  ApplicationProxy &operator=(const ApplicationProxy &) = delete;
};

// An address of this machine other than loopback (requests to loopback
// never take a proxy); empty when there is none.
QString outsideAddress();
