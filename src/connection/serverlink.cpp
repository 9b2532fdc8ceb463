#include "connection/serverlink.h"

#include "connection/floodmeters.h"
#include "connection/linkerrors.h"
#include "connection/serverpacket.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {
constexpr int kTypingSubtype = 16;

bool plausibleHost(const QString &host) {
  if (host.isEmpty()) return false;
  if (!QHostAddress(host).isNull()) return true;
  static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?\\.?$"));
  return name.match(host).hasMatch();
}
}  // namespace

ServerLink::ServerLink(QObject *parent) : QObject(parent) {
  m_connectTimer.setSingleShot(true);
  m_badAddress.setSingleShot(true);
  connect(&m_connectTimer, &QTimer::timeout, this, [this] {
    m_closingOurselves = true;
    m_socket.abort();
    m_closingOurselves = false;
    fail(linkerror::kTimedOut, QStringLiteral("Connection timed out"));
  });
  connect(&m_badAddress, &QTimer::timeout, this,
          [this] { fail(linkerror::kBadAddress, QStringLiteral("Invalid argument")); });
  connect(&m_socket, &QAbstractSocket::connected, this, [this] {
    m_connectTimer.stop();
    Q_EMIT connected();
  });
  connect(&m_socket, &QIODevice::readyRead, this, [this] { Q_EMIT dataArrived(); });
  connect(&m_socket, &QAbstractSocket::stateChanged, this, [this] { Q_EMIT stateChanged(); });
  connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (m_closingOurselves) return;
    // The peer closing is a close, not an error. Qt reports a reset the
    // same way, so it too ends as a close.
    if (e == QAbstractSocket::RemoteHostClosedError) return;
    m_connectTimer.stop();
    fail(linkerror::numberFor(e), m_socket.errorString());
  });
  connect(&m_socket, &QAbstractSocket::disconnected, this, [this] {
    if (m_closingOurselves || m_errored) return;
    m_peerClosed = true;
    Q_EMIT stateChanged();
    Q_EMIT peerClosed();
  });
}

void ServerLink::fail(int number, const QString &description) {
  m_errored = true;
  Q_EMIT stateChanged();
  Q_EMIT socketError(number, description);
}

int ServerLink::state() const {
  switch (m_socket.state()) {
    case QAbstractSocket::UnconnectedState:
      if (m_errored) return Error;
      return m_peerClosed ? Closing : Closed;
    case QAbstractSocket::HostLookupState:
      return ResolvingHost;
    case QAbstractSocket::ConnectingState:
      return Connecting;
    case QAbstractSocket::ConnectedState:
      if (m_errored) return Error;
      return m_peerClosed ? Closing : Connected;
    case QAbstractSocket::BoundState:
      return Open;
    case QAbstractSocket::ListeningState:
      return Listening;
    case QAbstractSocket::ClosingState:
      return Closing;
  }
  return Closed;
}

void ServerLink::connectTo(const QString &host, quint16 port) {
  close();
  m_host = host;
  m_port = port;
  if (!plausibleHost(host) || port == 0) {
    m_badAddress.start(0);
    return;
  }
  m_connectTimer.start(Clock::interval(m_connectTimeoutMs));
  m_socket.connectToHost(host, port);
}

void ServerLink::close() {
  ++m_attempt;
  m_connectTimer.stop();
  m_badAddress.stop();
  m_closingOurselves = true;
  m_socket.abort();
  m_closingOurselves = false;
  m_errored = false;
  m_peerClosed = false;
  Q_EMIT stateChanged();
}

bool ServerLink::SendPacket(const OutMessage &message) {
  if (state() != Connected) {
    close();
    return false;
  }
  const auto frame = BuildServerPacket(message.payload, message.type, message.subtype, m_tag);
  if (!frame) return false;
  if (m_socket.write(*frame) != frame->size()) return false;
  if (message.subtype != kTypingSubtype && m_meters) m_meters->BumpFloodMeters();
  return true;
}

bool ServerLink::sendRaw(QByteArrayView bytes) {
  if (state() != Connected) return false;
  return m_socket.write(bytes.data(), bytes.size()) == bytes.size();
}

QByteArray ServerLink::takeAll() {
  return m_socket.readAll();
}
