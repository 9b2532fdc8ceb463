/*
 * Makes a self-signed certificate with the openssl tool, serves one fixed answer per connection
 * under it, and lets this process trust it through SSL_CERT_FILE. start() comes first: it fills
 * the certificate that TrustedCertificate then needs.
 */
#include "support/tlsserver.h"

#include "support/requesthead.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>

bool TlsServer::start(const QByteArray &answer, const QString &address) {
  m_address = address;
  const QString cert = m_dir.filePath(QStringLiteral("cert.pem")), key = m_dir.filePath(QStringLiteral("key.pem"));
  QProcess openssl;
  openssl.start(QStringLiteral("openssl"),
                {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + address,
                 "-addext", "subjectAltName=IP:" + address, "-keyout", key, "-out", cert});
  // A false wait covers both a missing openssl program and one still busy after 30 seconds.
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) return false;
  QFile certFile(cert), keyFile(key);
  if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) return false;
  certificate = QSslCertificate(certFile.readAll());
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(certificate);
  config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
  m_server.setSslConfiguration(config);
  QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this, answer] {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
      // The server owns its sockets, so without this each would stay until the server goes.
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      onRequestHead(socket, [this, socket, answer](const QByteArray &head) {
        m_requests.append(head + "\r\n\r\n");
        socket->write(answer);
        // Closing waits until the answer has been written out.
        socket->disconnectFromHost();
      });
    }
  });
  // No port is named, so the system picks a free one, which url() and port() read back.
  return !certificate.isNull() && m_server.listen(QHostAddress(address));
}

TrustedCertificate::TrustedCertificate(const QSslCertificate &certificate)
    : m_had(qEnvironmentVariableIsSet("SSL_CERT_FILE")), m_old(qgetenv("SSL_CERT_FILE")) {
  QByteArray pem = certificate.toPem();
  if (m_had) {
    QFile before(QString::fromLocal8Bit(m_old));
    // Authorities named earlier stay trusted, since the new file replaces theirs.
    if (before.open(QIODevice::ReadOnly)) pem.prepend(before.readAll());
  }
  if (m_file.open()) {
    m_file.write(pem);
    // Others open the file by name while this object still holds it open, so nothing may stay in
    // its buffer.
    m_file.flush();
  }
  qputenv("SSL_CERT_FILE", QFile::encodeName(m_file.fileName()));
}

TrustedCertificate::~TrustedCertificate() {
  // An unset variable differs from an empty one, so m_old alone could not tell what to restore.
  if (m_had)
    qputenv("SSL_CERT_FILE", m_old);
  else
    qunsetenv("SSL_CERT_FILE");
}
