#pragma once

#include "connection/framesplitter.h"
#include "protocol.h"

#include <QList>
#include <QString>
#include <QTcpSocket>

#include <optional>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

// A bare loopback client that speaks frames: what the tests use in place of
// the program to drive the stand-in.
class RawClient {
 public:
  // From `from` (an address of the loopback network) when given.
  explicit RawClient(quint16 port, const QString &from = {});

  bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
  void send(msg::Id id, const QString &payload);
  void sendBytes(const QByteArray &bytes);

  // The first unread frame of `id` (frames of other ids stay unread), or
  // nullopt when none comes in time.
  std::optional<QString> next(msg::Id id, int timeoutMs = 5000);
  // Unread frames of `id`, without waiting.
  QList<QString> unread(msg::Id id) const;
  // Waits until the server has handled everything sent so far.
  bool sync();
  bool waitClosed(int timeoutMs = 5000);

  // Hello, login and the banner's acknowledgement; `rights` keeps the
  // sign-on's payload.
  bool signOn(const QString &nick, const QString &password);
  QString rights;

  bool answerPings = false;
  // What signOn() says in its hello.
  QString helloVersion = QStringLiteral("6.1.0");
  // From now on nothing is read: the server's output backs up, as for a
  // member whose program hangs.
  void stopReading();

 private:
  void read();

  QTcpSocket m_socket;
  FrameSplitter m_splitter;
  QList<ServerPacket> m_unread;
};
