#include "connection/framesplitter.h"

#include "connection/numcodec.h"

#include <algorithm>

namespace {
// Taken bytes are dropped from the front once they are this many and at
// least half the buffer, so compaction stays amortised O(1) per byte.
constexpr qsizetype kCompactAt = 64 * 1024;
}  // namespace

FrameSplitter::FrameSplitter(int tag) : m_tag(static_cast<char>(tag)) {}

void FrameSplitter::append(QByteArrayView bytes) {
  if (m_head == m_buf.size()) {
    m_buf.clear();
    m_head = 0;
  } else if (m_head >= kCompactAt && m_head * 2 >= m_buf.size()) {
    m_buf.remove(0, m_head);
    m_head = 0;
  }
  m_buf.append(bytes);
}

FrameSplitter::Status FrameSplitter::next(ServerPacket &packet) {
  if (damaged()) return Status::Damaged;
  const qsizetype avail = m_buf.size() - m_head;
  const char *p = m_buf.constData() + m_head;
  if (avail >= 1 && p[0] != frame::kStartMark)
    return fail(QStringLiteral("The stream does not start with a frame mark."));
  if (avail >= 2 && p[1] != m_tag)
    return fail(QStringLiteral("The frame tag is %1, expected %2.")
                    .arg(static_cast<unsigned char>(p[1]))
                    .arg(static_cast<unsigned char>(m_tag)));
  if (avail < frame::kHeaderSize) return Status::NeedMore;

  const double length = DecodeNum4(QByteArrayView(p + 2, 4));
  if (length > frame::kMaxPayload)
    return fail(QStringLiteral("A frame declares %1 bytes, more than the %2 allowed.")
                    .arg(static_cast<qulonglong>(length))
                    .arg(frame::kMaxPayload));
  const qsizetype size = frame::kHeaderSize + static_cast<qsizetype>(length);
  if (avail < size) return Status::NeedMore;

  packet.type = DecodeNum2(QByteArrayView(p + 6, 2));
  packet.subtype = DecodeNum2(QByteArrayView(p + 8, 2));
  packet.payload = QByteArray(p + frame::kHeaderSize, size - frame::kHeaderSize);
  // Advance before the caller handles the frame, so a nested call starts
  // after it.
  m_head += size;
  return Status::Frame;
}

void FrameSplitter::discard(qsizetype n) {
  m_head += std::clamp<qsizetype>(n, 0, m_buf.size() - m_head);
}

void FrameSplitter::reset() {
  m_buf.clear();
  m_head = 0;
  m_damage.clear();
}

FrameSplitter::Status FrameSplitter::fail(QString reason) {
  m_damage = std::move(reason);
  return Status::Damaged;
}
