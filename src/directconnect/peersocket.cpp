/*
 * Runs one link at a time, from either end. The listening side goes from listen() through
 * takeIncoming() and judgeWaiting() to connectionRequest(), which the owner answers with
 * acceptRequest(); the dialling side goes from connectTo() to connected() or socketError(). Both
 * hand their socket to wire(), which turns its callbacks into signals. m_errored and m_peerClosed
 * stay set after the event and shape state() until close() clears them. listen() and connectTo()
 * both begin with close(), which also forgets the expected peer, so setExpectedPeer() has to
 * follow listen().
 */
#include "directconnect/peersocket.h"

#include "connection/linkerrors.h"
#include "directconnect/portrange.h"
#include "directconnect/toolbarlook.h"
#include "foundation/clock.h"
#include "foundation/netaddress.h"
#include "foundation/netlibrary.h"

#include <algorithm>

namespace {

// Addresses are compared as text, so both sides of the comparison go through normal(). One that
// has no normal form is kept raw and still gets a waiting place under that text.
QString addressOf(const NetSocket *socket) {
  const QString raw = socket->peerAddress();
  return netaddress::normal(raw).value_or(raw);
}

// The digits are checked by hand because toInt() would also take a sign or surrounding blanks.
// Five characters at most keep it from overflowing: "00080" gives 80, "65536" gives nothing.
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
  m_failLater.setSingleShot(true);
  connect(&m_connectTimer, &QTimer::timeout, this, [this] {
    // Dropped before the failure is told, so a late connect cannot follow the timeout.
    dropSocket(m_socket);
    fail(linkerror::kTimedOut, QStringLiteral("Connection timed out"));
  });
  connect(&m_failLater, &QTimer::timeout, this, [this] { fail(m_laterNumber, m_laterDescription); });
}

PeerSocket::~PeerSocket() {
  // Quietly: nobody listens to a socket that is going away.
  blockSignals(true);
  close();
}

bool PeerSocket::listening() const {
  return m_server && m_server->isListening();
}

// A socket that is busy answers for itself; only Connected and Unconnected give way to the two
// flags. After an error on a link that is still up this reads kError, so isConnected() is false
// and write() gives -1.
int PeerSocket::state() const {
  if (m_socket) {
    switch (m_socket->state()) {
      case NetSocket::State::HostLookup:
        return SocketState::kResolvingHost;
      case NetSocket::State::Connecting:
        return SocketState::kConnecting;
      case NetSocket::State::Bound:
        return SocketState::kOpen;
      case NetSocket::State::Listening:
        return SocketState::kListening;
      case NetSocket::State::Closing:
        return SocketState::kPeerClosed;
      case NetSocket::State::Connected:
      case NetSocket::State::Unconnected:
        break;
    }
    if (m_errored) return SocketState::kError;
    if (m_peerClosed) return SocketState::kPeerClosed;
    return m_socket->state() == NetSocket::State::Connected ? SocketState::kConnected : SocketState::kClosed;
  }
  // A connectTo() that failed before it made a socket still has to read as an error.
  if (m_errored) return SocketState::kError;
  return listening() ? SocketState::kListening : SocketState::kClosed;
}

int PeerSocket::localPort() const {
  if (m_socket) return m_socket->localPort();
  return listening() ? m_server->serverPort() : 0;
}

bool PeerSocket::listen(qint64 port) {
  close();
  // Checked before the cast below, which would turn 65536 into 0 and so ask for any free port.
  if (port < 0 || port > kHighestPort) {
    m_lastError = QStringLiteral("Invalid argument");
    return false;
  }
  // The listener and its callbacks are made once; later calls reuse them, since close() only stops
  // it.
  if (!m_server) {
    NetFactory *net = netlibrary::factory(&m_lastError);
    if (!net) return false;
    m_server = net->createListener(this);
    m_server->onNewConnection = [this] { takeIncoming(); };
    m_server->onAcceptError = [this](NetSocket::Error e) {
      fail(linkerror::numberFor(e), m_server->errorString());
    };
  }
  if (!m_server->listen(static_cast<quint16>(port))) {
    m_lastError = m_server->errorString();
    m_server->close();
    return false;
  }
  m_lastError.clear();
  Q_EMIT stateChanged();
  return true;
}

void PeerSocket::setExpectedPeer(const QString &address) {
  std::optional<QString> a = netaddress::normal(address);
  // An address without a normal form leaves the earlier expectation as it was.
  if (!a) return;
  m_expected = std::move(a);
  judgeWaiting();
}

void PeerSocket::takeIncoming() {
  while (m_server->hasPendingConnections()) {
    NetSocket *s = m_server->nextPendingConnection();
    if (!s) break;
    s->setParent(this);
    // Once the partner's connection has been announced, whatever arrives after it is dropped, even
    // from the same address.
    if (m_ready) {
      dropSocket(s);
      continue;
    }
    // The partner may not be known yet, so nobody can be called a stranger:
    // an address's newer connection takes the place of its older one.
    const QString address = addressOf(s);
    // Entries whose socket is gone must not use up places in the count below.
    m_waiting.removeIf([](const Waiting &w) { return w.socket.isNull(); });
    const auto same = std::find_if(m_waiting.begin(), m_waiting.end(),
                                   [&address](const Waiting &w) { return w.address == address; });
    if (same != m_waiting.end()) {
      // Done before the limit is looked at, so an address that already waits can renew its
      // connection even with all 16 places taken. The callbacks are cleared before the abort, so
      // no handler changes m_waiting while `same` points into it.
      dropSocket(same->socket);
      m_waiting.erase(same);
    } else if (m_waiting.size() >= kMaxWaiting) {
      dropSocket(s);
      continue;
    }
    // A caller that hangs up gives its place back. Once judgeWaiting() has taken the socket off
    // the list, removeIf() finds nothing and the socket is left alone.
    s->onDisconnected = [this, s] {
      if (m_waiting.removeIf([s](const Waiting &w) { return w.socket == s; }) > 0) dropSocket(s);
    };
    m_waiting.append({s, address});
  }
  if (m_expected) judgeWaiting();
}

// Empties the waiting list in one pass. At most one entry can match, because takeIncoming() keeps
// one per address. Signals go out only after the loop, and m_ready is set before
// connectionRequest(), so a slot may call acceptRequest() at once.
void PeerSocket::judgeWaiting() {
  if (!m_expected || m_ready) return;
  NetSocket *chosen = nullptr;
  QStringList refused;
  const auto waiting = std::exchange(m_waiting, {});
  for (const Waiting &w : waiting) {
    NetSocket *s = w.socket;
    if (!s) continue;
    if (w.address == *m_expected) {
      chosen = s;
      continue;
    }
    refused.append(s->peerAddress());
    dropSocket(s);
  }
  for (const QString &address : refused) Q_EMIT intruderRefused(address);
  if (chosen) {
    m_ready = chosen;
    Q_EMIT connectionRequest();
  }
}

bool PeerSocket::acceptRequest() {
  NetSocket *s = m_ready;
  if (!s) return false;
  m_ready = nullptr;
  m_server->close();
  for (const Waiting &w : std::exchange(m_waiting, {})) dropSocket(w.socket);
  dropSocket(m_socket);
  // Takes off the waiting list's onDisconnected before wire() puts the link's own handlers on.
  s->clearCallbacks();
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
  const auto number = portNumber(port);
  if (!netaddress::isIPv4(host) || !number) {
    // Told from the event loop, so the caller's slots do not run inside connectTo().
    failLater(linkerror::kBadAddress, QStringLiteral("Invalid argument"));
    return;
  }
  QString error;
  NetFactory *net = netlibrary::factory(&error);
  if (!net) {
    failLater(linkerror::kNetworkDown, error);
    return;
  }
  NetSocket *s = net->createSocket(this);
  m_socket = s;
  wire(s);
  // Started before the connect: an error raised at once then finds the timer running and stops it,
  // and no second failure follows.
  m_connectTimer.start(Clock::interval(m_connectTimeoutMs));
  s->connectToHost(host, *number);
}

void PeerSocket::wire(NetSocket *s) {
  s->setReadBufferSize(kReadBuffer);
  s->onConnected = [this] {
    m_connectTimer.stop();
    Q_EMIT connected();
  };
  s->onReadyRead = [this] { Q_EMIT dataArrived(); };
  s->onBytesWritten = [this](qint64 bytes) { Q_EMIT bytesWritten(bytes); };
  s->onStateChanged = [this] { Q_EMIT stateChanged(); };
  s->onError = [this, s](NetSocket::Error e) {
    // The peer closing (or resetting) is a close, which onDisconnected reports.
    if (e == NetSocket::Error::RemoteClosed) return;
    m_connectTimer.stop();
    fail(linkerror::numberFor(e), s->errorString());
  };
  s->onDisconnected = [this] {
    // One ending, one report: a disconnect after an error adds nothing. m_socket stays set, so
    // read() still reaches it until close().
    if (m_errored || m_peerClosed) return;
    m_peerClosed = true;
    Q_EMIT stateChanged();
    Q_EMIT peerClosed();
  };
}

// The deletion is deferred because this may run inside one of the socket's own callbacks.
void PeerSocket::dropSocket(NetSocket *socket) {
  if (!socket) return;
  socket->clearCallbacks();
  socket->abort();
  socket->deleteLater();
}

void PeerSocket::fail(int number, const QString &description) {
  // Set first, so slots of both signals already see kError.
  m_errored = true;
  Q_EMIT stateChanged();
  Q_EMIT socketError(number, description);
}

void PeerSocket::failLater(int number, const QString &description) {
  m_laterNumber = number;
  m_laterDescription = description;
  m_failLater.start(0);
}

// Notes whether there was anything to end before taking it down, so closing an idle socket raises
// no stateChanged(). Stopping m_failLater keeps an old attempt's failure from reaching the next
// one.
void PeerSocket::close() {
  m_connectTimer.stop();
  m_failLater.stop();
  const bool wasOpen = listening() || m_socket || m_errored || m_peerClosed;
  if (m_server) m_server->close();
  for (const Waiting &w : std::exchange(m_waiting, {})) dropSocket(w.socket);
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

qint64 PeerSocket::bytesArrived() const {
  return m_socket ? m_socket->bytesArrived() : 0;
}
