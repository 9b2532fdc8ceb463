#include "directconnect/peersocket.h"

#include "connection/linkerrors.h"
#include "directconnect/portrange.h"
#include "directconnect/toolbarlook.h"
#include "foundation/clock.h"

#include <QTcpSocket>

namespace {
// Connections that may wait for the partner's address; more are refused.
constexpr int kMaxWaiting = 4;

std::optional<quint16> portNumber(const QString &text) {
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return std::nullopt;
  const int n = text.toInt();
  if (n < 1 || n > kHighestPort) return std::nullopt;
  return static_cast<quint16>(n);
}
}  // namespace

PeerSocket::PeerSocket(QObject *parent) : QObject(parent) {
  m_connectTimer.setSingleShot(true);
  m_badAddress.setSingleShot(true);
  connect(&m_server, &QTcpServer::newConnection, this, &PeerSocket::takeIncoming);
  connect(&m_server, &QTcpServer::acceptError, this,
          [this](QAbstractSocket::SocketError e) { fail(linkerror::numberFor(e), m_server.errorString()); });
  connect(&m_connectTimer, &QTimer::timeout, this, [this] {
    dropSocket(m_socket);
    fail(linkerror::kTimedOut, QStringLiteral("Connection timed out"));
  });
  connect(&m_badAddress, &QTimer::timeout, this,
          [this] { fail(linkerror::kBadAddress, QStringLiteral("Invalid argument")); });
}

PeerSocket::~PeerSocket() {
  // Quietly: nobody listens to a socket that is going away.
  blockSignals(true);
  close();
}

int PeerSocket::state() const {
  if (m_socket) {
    switch (m_socket->state()) {
      case QAbstractSocket::HostLookupState:
        return SocketState::kResolvingHost;
      case QAbstractSocket::ConnectingState:
        return SocketState::kConnecting;
      case QAbstractSocket::BoundState:
        return SocketState::kOpen;
      case QAbstractSocket::ListeningState:
        return SocketState::kListening;
      case QAbstractSocket::ClosingState:
        return SocketState::kPeerClosed;
      case QAbstractSocket::ConnectedState:
      case QAbstractSocket::UnconnectedState:
        break;
    }
    if (m_errored) return SocketState::kError;
    if (m_peerClosed) return SocketState::kPeerClosed;
    return m_socket->state() == QAbstractSocket::ConnectedState ? SocketState::kConnected
                                                                : SocketState::kClosed;
  }
  if (m_errored) return SocketState::kError;
  return m_server.isListening() ? SocketState::kListening : SocketState::kClosed;
}

int PeerSocket::localPort() const {
  if (m_socket) return m_socket->localPort();
  return m_server.isListening() ? m_server.serverPort() : 0;
}

bool PeerSocket::listen(qint64 port) {
  close();
  if (port < 0 || port > kHighestPort) {
    m_lastError = QStringLiteral("Invalid argument");
    return false;
  }
  if (!m_server.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port))) {
    m_lastError = m_server.errorString();
    m_server.close();
    return false;
  }
  m_lastError.clear();
  Q_EMIT stateChanged();
  return true;
}

void PeerSocket::setExpectedPeer(const QString &address) {
  QHostAddress a(address);
  if (a.isNull()) return;
  m_expected = a;
  judgeWaiting();
}

bool PeerSocket::fromPartner(const QTcpSocket *socket) const {
  return m_expected && socket->peerAddress().isEqual(*m_expected, QHostAddress::ConvertV4MappedToIPv4);
}

void PeerSocket::takeIncoming() {
  while (m_server.hasPendingConnections()) {
    QTcpSocket *s = m_server.nextPendingConnection();
    s->setParent(this);
    if (m_waiting.size() >= kMaxWaiting || m_ready) {
      dropSocket(s);
      continue;
    }
    m_waiting.append(s);
    connect(s, &QAbstractSocket::disconnected, this, [this, s] {
      if (m_waiting.removeAll(s) > 0) dropSocket(s);
    });
  }
  if (m_expected) judgeWaiting();
}

void PeerSocket::judgeWaiting() {
  if (!m_expected || m_ready) return;
  QTcpSocket *chosen = nullptr;
  QStringList refused;
  const auto waiting = std::exchange(m_waiting, {});
  for (const auto &s : waiting) {
    if (!s) continue;
    if (!chosen && fromPartner(s)) {
      chosen = s;
      continue;
    }
    if (chosen && fromPartner(s)) {
      m_waiting.append(s);  // a second try of the partner's: kept until the first is taken
      continue;
    }
    refused.append(s->peerAddress().toString());
    dropSocket(s);
  }
  for (const QString &address : refused) Q_EMIT intruderRefused(address);
  if (chosen) {
    m_ready = chosen;
    Q_EMIT connectionRequest();
  }
}

bool PeerSocket::acceptRequest() {
  QTcpSocket *s = m_ready;
  if (!s) return false;
  m_ready = nullptr;
  m_server.close();
  for (const auto &w : std::exchange(m_waiting, {})) dropSocket(w);
  dropSocket(m_socket);
  s->disconnect(this);
  m_socket = s;
  wire(s);
  Q_EMIT stateChanged();
  // What the partner sent while its connection waited raised no signal we heard.
  if (s->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &PeerSocket::dataArrived, Qt::QueuedConnection);
  return true;
}

void PeerSocket::connectTo(const QString &host, const QString &port) {
  close();
  const QHostAddress address(host);
  const auto number = portNumber(port);
  if (address.isNull() || address.protocol() != QAbstractSocket::IPv4Protocol || !number) {
    m_badAddress.start(0);
    return;
  }
  auto *s = new QTcpSocket(this);
  m_socket = s;
  wire(s);
  m_connectTimer.start(Clock::interval(m_connectTimeoutMs));
  s->connectToHost(address, *number);
}

void PeerSocket::wire(QTcpSocket *s) {
  connect(s, &QAbstractSocket::connected, this, [this] {
    m_connectTimer.stop();
    Q_EMIT connected();
  });
  connect(s, &QIODevice::readyRead, this, &PeerSocket::dataArrived);
  connect(s, &QIODevice::bytesWritten, this, &PeerSocket::bytesWritten);
  connect(s, &QAbstractSocket::stateChanged, this, &PeerSocket::stateChanged);
  connect(s, &QAbstractSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
    // The peer closing (or resetting) is a close, which disconnected() reports.
    if (e == QAbstractSocket::RemoteHostClosedError) return;
    m_connectTimer.stop();
    fail(linkerror::numberFor(e), s->errorString());
  });
  connect(s, &QAbstractSocket::disconnected, this, [this] {
    if (m_errored || m_peerClosed) return;
    m_peerClosed = true;
    Q_EMIT stateChanged();
    Q_EMIT peerClosed();
  });
}

void PeerSocket::dropSocket(QTcpSocket *socket) {
  if (!socket) return;
  socket->disconnect(this);
  socket->abort();
  socket->deleteLater();
}

void PeerSocket::fail(int number, const QString &description) {
  m_errored = true;
  Q_EMIT stateChanged();
  Q_EMIT socketError(number, description);
}

void PeerSocket::close() {
  m_connectTimer.stop();
  m_badAddress.stop();
  const bool wasOpen = m_server.isListening() || m_socket || m_errored || m_peerClosed;
  m_server.close();
  for (const auto &w : std::exchange(m_waiting, {})) dropSocket(w);
  dropSocket(std::exchange(m_ready, nullptr));
  dropSocket(std::exchange(m_socket, nullptr));
  m_expected.reset();
  m_errored = false;
  m_peerClosed = false;
  if (wasOpen) Q_EMIT stateChanged();
}

bool PeerSocket::isConnected() const {
  return state() == SocketState::kConnected;
}

qint64 PeerSocket::write(QByteArrayView bytes) {
  if (!isConnected()) return -1;
  return m_socket->write(bytes.data(), bytes.size());
}

qint64 PeerSocket::bytesToWrite() const {
  return m_socket ? m_socket->bytesToWrite() : 0;
}

qint64 PeerSocket::bytesAvailable() const {
  return m_socket ? m_socket->bytesAvailable() : 0;
}

QByteArray PeerSocket::read(qint64 maxSize) {
  return m_socket ? m_socket->read(maxSize) : QByteArray();
}
