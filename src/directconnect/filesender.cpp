/*
 * Streams one file into the socket without holding it whole in memory. start() makes its checks,
 * writes the head and queues pump(), which hands over chunks and at last the trailer. Each
 * bytesWritten from the socket comes back through onWritten(), which counts progress and pumps
 * again until the whole frame is written. A stopped send stays busy until reset() or the next
 * start().
 */
#include "directconnect/filesender.h"

#include "directconnect/fileframe.h"
#include "directconnect/peersocket.h"
#include "directconnect/receivednames.h"
#include "foundation/clock.h"

FileSender::FileSender(PeerSocket *socket, QObject *parent) : QObject(parent), m_socket(socket) {
  m_stall.setSingleShot(true);
  connect(&m_stall, &QTimer::timeout, this, [this] {
    // With nothing waiting in the socket there is no stall, even if the timer fires.
    if (m_phase == Phase::Idle || m_socket->bytesToWrite() == 0) return;
    reset();
    Q_EMIT stalled();
  });
  connect(m_socket, &PeerSocket::bytesWritten, this, &FileSender::onWritten);
}

FileSender::Start FileSender::start(const QString &path, const QString &name, int packetTag) {
  reset();
  // Nothing goes out that the partner would only throw away.
  if (!sentNameRefusal(name).isEmpty()) return Start::BadName;
  m_file.setFileName(path);
  if (!m_file.open(QIODevice::ReadOnly)) return Start::Unreadable;
  const qint64 size = m_file.size();
  if (size == 0) {
    m_file.close();
    return Start::Empty;
  }
  const auto head = fileframe::head(name, size, packetTag);
  if (!head) {
    m_file.close();
    return Start::TooLarge;
  }
  // The head goes out after the other checks, so a start refused by them has sent nothing.
  if (!m_socket->isConnected() || m_socket->write(*head) != head->size()) {
    m_file.close();
    return Start::NotConnected;
  }
  m_path = path;
  m_name = name;
  m_size = size;
  m_frameSize = head->size() + size + fileframe::kTrailer.size();
  m_phase = Phase::Sending;
  watchStall();
  // The first chunk follows the head at once, from the event loop, so no
  // signal of the send runs inside start().
  QMetaObject::invokeMethod(this, &FileSender::pump, Qt::QueuedConnection);
  return Start::Started;
}

bool FileSender::abort() {
  if (m_phase != Phase::Sending || m_trailerSent) return false;
  m_phase = Phase::Stopping;
  QMetaObject::invokeMethod(this, &FileSender::pump, Qt::QueuedConnection);
  return true;
}

void FileSender::reset() {
  m_phase = Phase::Idle;
  m_stall.stop();
  m_file.close();
  // The path and the name are kept, so path() and name() still tell of the last send.
  m_size = m_read = m_frameSize = m_written = 0;
  m_trailerSent = false;
}

void FileSender::stop(const QString &reason) {
  // Stopped is not Idle: bytes already with the socket are still counted by onWritten() and
  // watched for a stall.
  m_phase = Phase::Stopped;
  m_file.close();
  watchStall();
  Q_EMIT stopped(reason);
}

void FileSender::pump() {
  if (m_phase == Phase::Stopping) {
    stop(QString());
    return;
  }
  if (m_phase != Phase::Sending) return;
  // A new chunk goes out once less than one chunk waits, so with 64 KiB chunks the socket holds
  // less than 128 KiB of file data.
  while (m_read < m_size && m_socket->bytesToWrite() < m_chunk) {
    const qint64 want = std::min(m_chunk, m_size - m_read);
    const QByteArray chunk = m_file.read(want);
    if (chunk.size() != want) {
      stop(QStringLiteral("The file could not be read to its end"));
      return;
    }
    if (m_socket->write(chunk) != want) return;  // the link is gone; its handlers end the send
    m_read += want;
  }
  if (m_read == m_size && !m_trailerSent) {
    if (m_socket->write(fileframe::kTrailer) != fileframe::kTrailer.size()) return;
    m_trailerSent = true;
    m_file.close();
  }
  watchStall();
}

void FileSender::onWritten(qint64 bytes) {
  if (m_phase == Phase::Idle) return;
  // Counts no more than the frame still lacks, so the total cannot pass m_frameSize.
  const qint64 counted = std::min(bytes, m_frameSize - m_written);
  m_written += counted;
  if (counted > 0) Q_EMIT progress(counted);
  if (m_phase == Phase::Idle) return;  // a handler ended the send
  if (m_trailerSent && m_written >= m_frameSize) {
    // The reset comes before the signal, so a handler may start the next send; written() and
    // frameSize() are already 0 there.
    reset();
    Q_EMIT delivered();
    return;
  }
  if (m_phase == Phase::Sending) pump();
  watchStall();
}

void FileSender::watchStall() {
  // Each call starts the time afresh, so it measures the wait since the last movement, not the
  // length of the send.
  if (m_phase != Phase::Idle && m_socket->bytesToWrite() > 0)
    m_stall.start(Clock::interval(m_stallMs));
  else
    m_stall.stop();
}
