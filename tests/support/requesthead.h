#pragma once

// How the tests' web servers read a request: an answer goes out only once
// the request's whole head has come. A server that answers and closes on
// its first read cuts off a client that writes its head in pieces (a proxy
// does), which then reports the server as gone.

#include <QByteArray>
#include <QTcpSocket>

#include <functional>
#include <memory>

// Calls `answer` once, with the head of the first request on `socket` (its
// blank line left out), when all of it has come; what follows is read and
// dropped, so a close never meets unread bytes.
inline void onRequestHead(QTcpSocket *socket, std::function<void(const QByteArray &head)> answer) {
  auto buffer = std::make_shared<QByteArray>();
  auto answered = std::make_shared<bool>(false);
  QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, answered, answer] {
    if (*answered) {
      socket->readAll();
      return;
    }
    *buffer += socket->readAll();
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0) return;
    *answered = true;
    const QByteArray head = buffer->left(end);
    buffer->clear();
    answer(head);
  });
}
