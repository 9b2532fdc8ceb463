#include "standinclient.h"

#include "foundation/clock.h"
#include "foundation/cp1252.h"
#include "framelog.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>

void Outbox::add(StandinClient *client) {
  if (!m_loop) {
    // Qt's dispatchers say "awake" once a turn's events are handled (or
    // before the next turn's), and "about to block" before they wait.
    m_loop = QAbstractEventDispatcher::instance(thread());
    connect(m_loop, &QAbstractEventDispatcher::awake, this, &Outbox::flush);
    connect(m_loop, &QAbstractEventDispatcher::aboutToBlock, this, &Outbox::flush);
  }
  m_waiting.append(client);
}

void Outbox::flush() {
  for (const QPointer<StandinClient> &client : std::exchange(m_waiting, {}))
    if (client) client->flush();
}

StandinClient::StandinClient(QTcpSocket *socket, int id, FrameLog *log, Outbox *outbox, QObject *parent)
    : QObject(parent),
      m_socket(socket),
      m_peerAddress(socket->peerAddress().toIPv4Address()),
      m_id(id),
      m_log(log),
      m_outbox(outbox) {
  socket->setParent(this);
  // Relayed lines go out as they are written, not held back for more.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  connect(socket, &QTcpSocket::readyRead, this, &StandinClient::onReadyRead);
  connect(socket, &QTcpSocket::disconnected, this, &StandinClient::onDisconnected);
  connect(socket, &QTcpSocket::bytesWritten, this, [this] {
    if (m_socket && m_socket->bytesToWrite() == 0) m_rawQueued = 0;
  });
  connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
    if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState) onDisconnected();
  });
  // A socket may be handed over a turn after it was accepted, its first
  // readyRead() gone by unheard: what waits is read from the loop, once the
  // caller is wired.
  if (socket->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &StandinClient::onReadyRead, Qt::QueuedConnection);
}

StandinClient::~StandinClient() {
  if (m_socket) m_socket->disconnect(this);
}

std::optional<StandinClient::Frame> StandinClient::frame(msg::Id id, const QString &payload) {
  QByteArray bytes = cp1252::toWire(payload);
  std::optional<QByteArray> framed = BuildServerPacket(bytes, id.type, id.subtype);
  if (!framed) return std::nullopt;
  return Frame{id, std::move(bytes), std::move(*framed)};
}

void StandinClient::send(msg::Id id, const QString &payload) {
  if (!connected() || m_closing) return;
  if (const std::optional<Frame> f = frame(id, payload)) send(*f);
}

void StandinClient::send(const Frame &frame) {
  if (!connected() || m_closing) return;
  if (m_log) m_log->record(m_id, msg::Direction::ToClient, frame.id.type, frame.id.subtype, frame.payload);
  queue(frame.bytes);
  if (unsentBytes() > kMaxUnsentBytes + m_rawQueued) {
    // Ended from the event loop: the caller may be walking a list of members.
    m_closing = true;
    QMetaObject::invokeMethod(this, &StandinClient::dropSlowReader, Qt::QueuedConnection);
  }
}

void StandinClient::sendRaw(const QByteArray &bytes) {
  if (!connected() || m_closing) return;
  if (m_log) m_log->note(m_id, QStringLiteral("raw %1 bytes").arg(bytes.size()));
  m_rawQueued += bytes.size();
  queue(bytes);
}

void StandinClient::writeThrough(const QByteArray &bytes, int ms) {
  if (!connected()) return;
  if (m_log) m_log->note(m_id, QStringLiteral("cut after %1 bytes of a frame").arg(bytes.size()));
  queue(bytes);
  flush();
  if (m_socket) {
    m_socket->flush();
    QElapsedTimer spent;
    spent.start();
    while (m_socket->bytesToWrite() > 0 && spent.elapsed() < ms &&
           m_socket->waitForBytesWritten(int(ms - spent.elapsed()))) {
    }
  }
}

void StandinClient::queue(const QByteArray &bytes) {
  if (!m_inOutbox) {
    m_inOutbox = true;
    m_outbox->add(this);
  }
  m_out.append(bytes);
}

void StandinClient::flush() {
  m_inOutbox = false;
  const QByteArray out = std::exchange(m_out, {});
  if (out.isEmpty() || !connected()) return;
  // Straight into the socket when nothing waits before it: a busy server
  // would otherwise set up and take down a write notifier per member per
  // turn. What the socket cannot take now waits in Qt's queue, which also
  // finds a broken connection.
  qint64 sent = 0;
  if (m_socket->bytesToWrite() == 0)
    sent = std::max<qint64>(0, ::send(int(m_socket->socketDescriptor()), out.constData(), size_t(out.size()),
                                      MSG_DONTWAIT | MSG_NOSIGNAL));
  if (sent < out.size()) m_socket->write(sent == 0 ? out : out.sliced(sent));
  if (m_socket->bytesToWrite() == 0) m_rawQueued = 0;
}

void StandinClient::dropSlowReader() {
  abort(QStringLiteral("does not read its output: disconnected"));
}

void StandinClient::abort(const QString &why) {
  if (m_reported) return;
  if (m_log) m_log->note(m_id, why);
  if (m_socket) {
    m_socket->disconnect(this, nullptr);
    m_socket->abort();
  }
  onDisconnected();
}

void StandinClient::closeAfterSending() {
  if (!m_socket || m_closing) return;
  flush();
  m_closing = true;
  // Late frames of a closing client are not read.
  m_socket->disconnect(this, nullptr);
  connect(m_socket, &QTcpSocket::disconnected, this, &StandinClient::onDisconnected);
  m_socket->disconnectFromHost();
  if (m_socket->state() == QAbstractSocket::UnconnectedState) {
    onDisconnected();
    return;
  }
  // Flood disconnects, ping time-outs, bans and replaced sessions all end
  // here, and a peer that stopped reading would hold its output for ever.
  QTimer::singleShot(Clock::interval(kCloseDeadlineMs), this,
                     [this] { abort(QStringLiteral("does not take its last output: cut off")); });
}

bool StandinClient::connected() const {
  return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

namespace {
// The buffer of the last connection that read all it had, for the next one
// to read: a crowd saying a line each passes one block along instead of
// asking the allocator for fresh memory per member, and an idle connection
// holds none.
FrameSplitter &spareSplitter() {
  static thread_local FrameSplitter spare;
  return spare;
}
constexpr qsizetype kSpareAtMost = 64 * 1024;
}  // namespace

void StandinClient::onReadyRead() {
  if (!m_socket) return;
  if (const qint64 n = m_socket->bytesAvailable(); n > 0) {
    if (m_splitter.capacity() == 0) std::swap(m_splitter, spareSplitter());
    m_splitter.commit(std::max<qint64>(0, m_socket->read(m_splitter.appendSpace(n), n)));
  }
  takeFrames();
}

void StandinClient::resume() {
  if (m_paused > 0 && --m_paused == 0) {
    // Later, from the event loop: the caller is usually a handler still
    // at work on this client.
    m_takeQueued = true;
    QMetaObject::invokeMethod(this, &StandinClient::takeFrames, Qt::QueuedConnection);
  }
}

void StandinClient::takeFrames() {
  m_takeQueued = false;
  FrameSplitter::Frame frame;
  while (!m_closing && !m_paused) {
    const FrameSplitter::Status status = m_splitter.next(frame);
    if (status == FrameSplitter::Status::NeedMore) {
      if (m_splitter.pending().isEmpty() && m_splitter.capacity() > 0) {
        FrameSplitter &spare = spareSplitter();
        if (spare.capacity() == 0 && m_splitter.capacity() <= kSpareAtMost)
          std::swap(m_splitter, spare);
        else
          m_splitter = FrameSplitter();
      }
      return;
    }
    if (status == FrameSplitter::Status::Damaged) {
      // No way back into step with a damaged stream: this connection ends,
      // the others go on.
      if (m_log) m_log->note(m_id, QStringLiteral("damaged stream: ") + m_splitter.damageReason());
      closeAfterSending();
      return;
    }
    if (m_log)
      m_log->record(m_id, msg::Direction::FromClient, frame.type(), frame.subtype(),
                    frame.payload().toByteArray());
    Q_EMIT packetReceived(this, frame.type(), frame.subtype(), frame.payload());
  }
}

void StandinClient::onDisconnected() {
  if (m_reported) return;
  m_reported = true;
  m_closing = true;
  Q_EMIT closed(this);
}
