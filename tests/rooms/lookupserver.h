#pragma once

// A web server on 127.0.0.1 for the lookup tests. Each path has a way of
// answering: a whole reply in one write, the same reply cut into pieces that
// arrive one event-loop turn apart, a chunked body, no answer at all, or an
// answer written as given, head and all. A path without one gets a 404.
// Every request is recorded whole.

#include "support/requesthead.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

class LookupServer {
 public:
  enum class Delivery { Whole, Pieces, Chunked, Silent, AsGiven };

  LookupServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        onRequestHead(socket, [this, socket](const QByteArray &head) { answer(socket, head); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  quint16 port() const { return m_server.serverPort(); }
  // `path` with its query, as the request line gives it.
  void setPage(const QByteArray &path, const QByteArray &body, Delivery delivery = Delivery::Whole,
               const QByteArray &status = "200 OK") {
    m_pages.insert(path, {body, delivery, status});
  }
  const QList<QByteArray> &requests() const { return m_requests; }
  QByteArray lastPath() const {
    return m_requests.isEmpty() ? QByteArray() : m_requests.last().split(' ').value(1);
  }

 private:
  struct Page {
    QByteArray body;
    Delivery delivery;
    QByteArray status;
  };

  void answer(QTcpSocket *socket, const QByteArray &requestHead) {
    const QByteArray request = requestHead + "\r\n\r\n";
    m_requests.append(request);
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    const Page page = m_pages.value(path, {"not here", Delivery::Whole, "404 Not Found"});
    if (page.delivery == Delivery::Silent) return;
    if (page.delivery == Delivery::AsGiven) {
      send(socket, {page.body});
      return;
    }
    QByteArray head = "HTTP/1.1 " + page.status + "\r\nContent-Type: text/html\r\nConnection: close\r\n";
    QList<QByteArray> writes;
    if (page.delivery == Delivery::Chunked) {
      head += "Transfer-Encoding: chunked\r\n\r\n";
      writes.append(head);
      for (const QByteArray &part : thirds(page.body))
        writes.append(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
      writes.append("0\r\n\r\n");
    } else {
      const QByteArray whole =
          head + "Content-Length: " + QByteArray::number(page.body.size()) + "\r\n\r\n" + page.body;
      if (page.delivery == Delivery::Whole)
        writes.append(whole);
      else
        writes = thirds(whole);
    }
    send(socket, writes);
  }

  // Three pieces, each written in its own event-loop turn after the last.
  static QList<QByteArray> thirds(const QByteArray &bytes) {
    const qsizetype third = bytes.size() / 3;
    return {bytes.left(third), bytes.mid(third, third), bytes.mid(2 * third)};
  }

  static void send(QTcpSocket *socket, QList<QByteArray> writes) {
    if (writes.isEmpty()) {
      socket->disconnectFromHost();
      return;
    }
    socket->write(writes.takeFirst());
    socket->flush();
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(20, socket, [guard, writes] {
      if (guard) send(guard, writes);
    });
  }

  QTcpServer m_server;
  QMap<QByteArray, Page> m_pages;
  QList<QByteArray> m_requests;
};
