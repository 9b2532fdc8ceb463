#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>

// A web server behind TLS, with a certificate made for the test and its
// address; every request gets `answer`.
class TlsServer {
 public:
  // False when openssl could not make the certificate or the address is taken.
  bool start(const QByteArray &answer, const QString &address = QStringLiteral("127.0.0.1"));
  QString url(const QString &path) const {
    return QStringLiteral("https://%1:%2%3").arg(m_address).arg(m_server.serverPort()).arg(path);
  }
  quint16 port() const { return m_server.serverPort(); }
  const QList<QByteArray> &requests() const { return m_requests; }

  QSslCertificate certificate;

 private:
  QTemporaryDir m_dir;
  QString m_address;
  QSslServer m_server;
  QList<QByteArray> m_requests;
};

// The certificate authorities this process's web requests trust, for one
// test: those named so far and `certificate`, in a file SSL_CERT_FILE names.
class TrustedCertificate {
 public:
  explicit TrustedCertificate(const QSslCertificate &certificate);
  ~TrustedCertificate();
  TrustedCertificate(const TrustedCertificate &) = delete;
  TrustedCertificate &operator=(const TrustedCertificate &) = delete;

 private:
  bool m_had;
  QByteArray m_old;
  QTemporaryFile m_file;
};
