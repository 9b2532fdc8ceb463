#pragma once

// A scripted HTTP server on 127.0.0.1 for the download tests: each path
// answers with chunks written one at a time, then closes or holds the line.

#include "support/requesthead.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

struct HttpScript {
  QList<QByteArray> chunks;
  bool closeAfter = true;  // false holds the connection open after the last chunk
};

// A head of status line and header lines, then the body.
inline QByteArray httpReply(const QByteArray &status, const QList<QByteArray> &headers,
                            const QByteArray &body = {}) {
  QByteArray out = status + "\r\n";
  for (const QByteArray &h : headers) out += h + "\r\n";
  return out + "\r\n" + body;
}

// The bytes cut at the given offsets.
inline QList<QByteArray> splitAt(const QByteArray &bytes, const QList<int> &cuts) {
  QList<QByteArray> parts;
  int from = 0;
  for (int cut : cuts) {
    parts.append(bytes.mid(from, cut - from));
    from = cut;
  }
  parts.append(bytes.mid(from));
  return parts;
}

// Bytes that look like header text and status lines in the middle, with NULs.
inline QByteArray installerBytes(int size) {
  QByteArray out;
  const QByteArray tricky("\r\n\r\nContent-Type: x\r\nHTTP/1.1 500 Oops\r\n", 40);
  quint32 seed = 12345;
  while (out.size() < size) {
    if (out.size() % 997 == 0) out += tricky;
    seed = seed * 1103515245u + 12345u;
    out += static_cast<char>((seed >> 16) & 0xFF);
  }
  out.truncate(size);
  return out;
}

class DownloadServer {
 public:
  DownloadServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) serve(socket);
    });
  }

  void script(const QByteArray &path, HttpScript script) { m_scripts[path] = std::move(script); }
  QString url(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.serverPort()).arg(path);
  }
  // The request heads received, in order.
  const QList<QByteArray> &requests() const { return m_requests; }
  quint16 port() const { return m_server.serverPort(); }

 private:
  void serve(QTcpSocket *socket) {
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // One request per connection.
    onRequestHead(socket, [this, socket](const QByteArray &head) {
      m_requests.append(head);
      const QByteArray path = head.split(' ').value(1);
      const HttpScript script = m_scripts.value(
          path,
          HttpScript{{httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 0", "Connection: close"})}});
      sendFrom(socket, script, 0);
    });
  }

  static void sendFrom(QTcpSocket *socket, const HttpScript &script, int index) {
    if (index >= script.chunks.size()) {
      if (script.closeAfter) socket->disconnectFromHost();
      return;
    }
    socket->write(script.chunks[index]);
    socket->flush();
    // A pause between chunks so the client reads each one on its own.
    QTimer::singleShot(15, socket, [socket, script, index] { sendFrom(socket, script, index + 1); });
  }

  QTcpServer m_server;
  QMap<QByteArray, HttpScript> m_scripts;
  QList<QByteArray> m_requests;
};
