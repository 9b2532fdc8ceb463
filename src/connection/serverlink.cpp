#include "connection/serverlink.h"

#include "connection/floodmeters.h"
#include "connection/linkerrors.h"
#include "connection/serverpacket.h"
#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "foundation/netaddress.h"
#include "foundation/netlibrary.h"

#include <QRegularExpression>

#include <utility>

namespace {
constexpr int kTypingSubtype = 16;

bool plausibleHost(const QString &host) {
  if (host.isEmpty()) return false;
  if (netaddress::normal(host)) return true;
  static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?\\.?$"));
  return name.match(host).hasMatch();
}
}  // namespace

ServerLink::ServerLink(QObject *parent) : QObject(parent) {
  m_connectTimer.setSingleShot(true);
  m_failLater.setSingleShot(true);
  m_stallNotice.setSingleShot(true);
  connect(&m_connectTimer, &QTimer::timeout, this, [this] {
    m_closingOurselves = true;
    if (m_socket) m_socket->abort();
    m_closingOurselves = false;
    fail(linkerror::kTimedOut, QStringLiteral("Connection timed out"));
  });
  connect(&m_failLater, &QTimer::timeout, this, [this] { fail(m_laterNumber, m_laterDescription); });
  connect(&m_stallNotice, &QTimer::timeout, this, &ServerLink::outputStalled);
}

bool ServerLink::makeSocket() {
  if (m_socket) return true;
  QString error;
  NetFactory *net = netlibrary::factory(&error);
  if (!net) {
    failLater(linkerror::kNetworkDown, error);
    return false;
  }
  m_socket = net->createSocket(this);
  m_socket->setReadBufferSize(kReadBuffer);
  m_socket->onConnected = [this] {
    m_connectTimer.stop();
    Q_EMIT connected();
  };
  m_socket->onReadyRead = [this] { Q_EMIT dataArrived(); };
  m_socket->onStateChanged = [this] { Q_EMIT stateChanged(); };
  m_socket->onError = [this](NetSocket::Error e) {
    if (m_closingOurselves) return;
    // The peer closing is a close, not an error. Qt reports a reset the
    // same way, so it too ends as a close.
    if (e == NetSocket::Error::RemoteClosed) return;
    m_connectTimer.stop();
    endWhenRead(
        [this, number = linkerror::numberFor(e), text = m_socket->errorString()] { fail(number, text); });
  };
  m_socket->onDisconnected = [this] {
    if (m_closingOurselves || m_errored) return;
    endWhenRead([this] {
      m_peerClosed = true;
      Q_EMIT stateChanged();
      Q_EMIT peerClosed();
    });
  };
  return true;
}

void ServerLink::endWhenRead(std::function<void()> end) {
  if (!m_readerBehind)
    end();
  else if (!m_heldEnd)
    // The first end counts: an error's close that follows it changes nothing.
    m_heldEnd = std::move(end);
}

void ServerLink::readerCaughtUp() {
  m_readerBehind = false;
  if (std::function<void()> end = std::exchange(m_heldEnd, nullptr)) end();
}

void ServerLink::fail(int number, const QString &description) {
  m_errored = true;
  Q_EMIT stateChanged();
  Q_EMIT socketError(number, description);
}

void ServerLink::failLater(int number, const QString &description) {
  m_laterNumber = number;
  m_laterDescription = description;
  m_failLater.start(0);
}

int ServerLink::state() const {
  switch (m_socket ? m_socket->state() : NetSocket::State::Unconnected) {
    case NetSocket::State::Unconnected:
      if (m_errored || m_stalled) return Error;
      if (m_heldEnd) return Connected;
      return m_peerClosed ? Closing : Closed;
    case NetSocket::State::HostLookup:
      return ResolvingHost;
    case NetSocket::State::Connecting:
      return Connecting;
    case NetSocket::State::Connected:
      if (m_errored) return Error;
      return m_peerClosed ? Closing : Connected;
    case NetSocket::State::Bound:
      return Open;
    case NetSocket::State::Listening:
      return Listening;
    case NetSocket::State::Closing:
      return Closing;
  }
  return Closed;
}

void ServerLink::connectTo(const QString &host, quint16 port) {
  close();
  m_host = host;
  m_port = port;
  if (!plausibleHost(host) || port == 0) {
    failLater(linkerror::kBadAddress, QStringLiteral("Invalid argument"));
    return;
  }
  if (!makeSocket()) return;
  m_connectTimer.start(Clock::interval(m_connectTimeoutMs));
  m_socket->connectToHost(host, port);
}

void ServerLink::close() {
  ++m_attempt;
  m_connectTimer.stop();
  m_failLater.stop();
  m_stallNotice.stop();
  m_closingOurselves = true;
  if (m_socket) m_socket->abort();
  m_closingOurselves = false;
  m_errored = false;
  m_stalled = false;
  m_peerClosed = false;
  m_readerBehind = false;
  m_heldEnd = nullptr;
  Q_EMIT stateChanged();
}

bool ServerLink::SendPacket(const OutMessage &message) {
  if (const int now = state(); now != Connected) {
    // Only a connection whose end was told is closed. An attempt under way
    // (or whose failure is still to be told) is left to finish: a window
    // sending while the relogin connects, a typing report say, would end it
    // with no event, and no further attempt would follow. A stalled link
    // ends through its notice, which closing would cancel.
    if (now == Closing || (now == Error && !m_stalled)) close();
    return false;
  }
  const auto frame = BuildServerPacket(message.payload, message.type, message.subtype, m_tag);
  if (!frame) return false;
  if (!write(*frame)) return false;
  if (message.subtype != kTypingSubtype && m_meters) m_meters->BumpFloodMeters();
  return true;
}

bool ServerLink::sendRaw(QByteArrayView bytes) {
  if (state() != Connected) return false;
  return write(bytes);
}

bool ServerLink::write(QByteArrayView bytes) {
  if (m_socket->bytesToWrite() + bytes.size() > kMaxUnsentBytes) {
    stall();
    return false;
  }
  return m_socket->write(bytes.data(), bytes.size()) == bytes.size();
}

void ServerLink::stall() {
  // What waits goes at once, and a reader sees that its connection has
  // gone; the connection ends from the event loop, as a socket's events
  // come, so that no sender is cut short in the middle of its work.
  ++m_attempt;
  m_closingOurselves = true;
  m_socket->abort();
  m_closingOurselves = false;
  m_stalled = true;
  m_stallNotice.start(0);
  Q_EMIT stateChanged();
}

QByteArray ServerLink::takeAll() {
  return m_socket ? m_socket->readAll() : QByteArray();
}

qint64 ServerLink::bytesAvailable() const {
  return m_socket ? m_socket->bytesAvailable() : 0;
}

qint64 ServerLink::read(char *to, qint64 max) {
  return m_socket ? m_socket->read(to, max) : -1;
}
