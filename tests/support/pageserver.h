#pragma once

// A web server on 127.0.0.1 for the page tests: answers each path with its
// page, or with the whole answer given for it (404 otherwise), and records
// every path asked for.

#include "support/requesthead.h"

#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class PageServer {
 public:
  PageServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        onRequestHead(socket, [this, socket](const QByteArray &head) { answer(socket, head); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  quint16 port() const { return m_server.serverPort(); }
  QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
  QString url(const QString &path) const { return QStringLiteral("http://") + host() + path; }
  void setPage(const QString &path, const QByteArray &html) { m_pages.insert(path, html); }
  // Status line, head and body as they are to be sent.
  void setAnswer(const QString &path, const QByteArray &answer) { m_answers.insert(path, answer); }
  const QStringList &requests() const { return m_requests; }

 private:
  void answer(QTcpSocket *socket, const QByteArray &head) {
    const QString path = QString::fromLatin1(head.left(head.indexOf("\r\n")).split(' ').value(1));
    m_requests.append(path);
    if (m_answers.contains(path)) {
      socket->write(m_answers.value(path));
      socket->disconnectFromHost();
      return;
    }
    const bool found = m_pages.contains(path);
    const QByteArray body = found ? m_pages.value(path) : QByteArray("not here");
    socket->write(
        (found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
        QByteArray("Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: ") +
        QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  QTcpServer m_server;
  QMap<QString, QByteArray> m_pages;
  QMap<QString, QByteArray> m_answers;
  QStringList m_requests;
};
