/*
 * Gives the tests a connection they can use step by step on top of Qt's signal-driven socket.
 * read() runs on readyRead, cuts the bytes into frames and appends them to m_unread; next() takes
 * the oldest frame of an id out of that list, while unread() copies and leaves it as it was. The
 * waits work through waitUntil(), which must let Qt deliver signals or m_unread would not grow.
 */
#include "rawclient.h"

#include "foundation/cp1252.h"
#include "support/testhelpers.h"

#include <QHostAddress>

RawClient::RawClient(quint16 port, const QString &from) {
  QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { read(); });
  // The local address has to be bound before connecting, or the system picks it.
  if (!from.isEmpty()) m_socket.bind(QHostAddress(from));
  m_socket.connectToHost(QHostAddress::LocalHost, port);
  // Open, or closed at once by a server that refuses it.
  waitUntil([this] {
    return m_socket.state() == QAbstractSocket::ConnectedState ||
           m_socket.state() == QAbstractSocket::UnconnectedState;
  });
}

void RawClient::send(msg::Id id, const QString &payload) {
  sendBytes(*BuildServerPacket(cp1252::toWire(payload), id.type, id.subtype));
}

void RawClient::sendBytes(const QByteArray &bytes) {
  m_socket.write(bytes);
  m_socket.flush();
}

void RawClient::read() {
  m_splitter.append(m_socket.readAll());
  ServerPacket p;
  while (m_splitter.next(p) == FrameSplitter::Status::Frame) {
    // An answered ping is still queued, so a test can also wait for it.
    if (answerPings && p.type == msg::out::SessionPing.type && p.subtype == msg::out::SessionPing.subtype)
      send(msg::in::SessionPong, QStringLiteral("Pong"));
    m_unread.append(p);
  }
}

std::optional<QString> RawClient::next(msg::Id id, int timeoutMs) {
  std::optional<QString> found;
  waitUntil(
      [&] {
        for (qsizetype i = 0; i < m_unread.size(); ++i) {
          if (m_unread[i].type == id.type && m_unread[i].subtype == id.subtype) {
            found = cp1252::toText(m_unread.takeAt(i).payload);
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  return found;
}

QList<QString> RawClient::unread(msg::Id id) const {
  QList<QString> list;
  for (const ServerPacket &p : m_unread)
    if (p.type == id.type && p.subtype == id.subtype) list.append(cp1252::toText(p.payload));
  return list;
}

bool RawClient::sync() {
  // A console line is answered in order on this connection.
  send(msg::in::SessionCommand, QStringLiteral("/time"));
  return next(msg::out::ConsoleReply).has_value();
}

void RawClient::stopReading() {
  // Dropping the slot is not enough: without a limit QTcpSocket would go on draining the
  // connection into its own buffer.
  m_socket.setReadBufferSize(1);
  QObject::disconnect(&m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
}

bool RawClient::waitClosed(int timeoutMs) {
  return waitUntil([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
}

bool RawClient::signOn(const QString &nick, const QString &password) {
  send(msg::in::SessionHello, helloVersion);
  if (!next(msg::out::SessionLoginPrompt)) return false;
  send(msg::in::SessionLogin, nick + ':' + password);
  // Frames of other ids, such as SessionNickConfirmed, stay unread for the test.
  if (!next(msg::out::SessionAdBanner)) return false;
  send(msg::in::SessionAdAck, QStringLiteral("OK"));
  const auto signedOn = next(msg::out::SessionSignedOn);
  rights = signedOn.value_or(QString());
  return signedOn.has_value();
}
