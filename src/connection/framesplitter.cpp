#include "connection/framesplitter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr qsizetype kSmallest = 4 * 1024;
// A buffer grown past this is given back once a round that hardly used it
// runs empty, once what it holds fits a smaller one, and as soon as it runs
// empty after a large frame: a frame of 16 MiB would otherwise hold 32 MiB
// or more for as long as frames of many kinds keep coming.
constexpr qsizetype kKeepAtMost = 1024 * 1024;

// Twice what must fit, so moving the unread bytes to the front happens at
// most once per buffer's worth of arrivals.
qsizetype sizeFor(qsizetype bytes) {
  qsizetype size = kSmallest;
  while (size < 2 * bytes) size *= 2;
  return size;
}
}  // namespace

FrameSplitter::Block *FrameSplitter::Block::create(qsizetype capacity) {
  void *raw = ::operator new(sizeof(Block) + static_cast<std::size_t>(capacity));
  return new (raw) Block{1, capacity};
}

void FrameSplitter::Block::destroy(Block *block) {
  block->~Block();
  ::operator delete(block);
}

FrameSplitter::FrameSplitter(int tag) : m_tag(static_cast<uchar>(tag)) {}

FrameSplitter::FrameSplitter(FrameSplitter &&other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)),
      m_head(std::exchange(other.m_head, 0)),
      m_tail(std::exchange(other.m_tail, 0)),
      m_tag(other.m_tag),
      m_tookLarge(std::exchange(other.m_tookLarge, false)),
      m_damaged(std::exchange(other.m_damaged, false)),
      m_damage(std::move(other.m_damage)) {}

FrameSplitter &FrameSplitter::operator=(FrameSplitter &&other) noexcept {
  if (this != &other) {
    if (m_block) Block::release(m_block);
    m_block = std::exchange(other.m_block, nullptr);
    m_head = std::exchange(other.m_head, 0);
    m_tail = std::exchange(other.m_tail, 0);
    m_tag = other.m_tag;
    m_tookLarge = std::exchange(other.m_tookLarge, false);
    m_damaged = std::exchange(other.m_damaged, false);
    m_damage = std::move(other.m_damage);
  }
  return *this;
}

FrameSplitter::~FrameSplitter() {
  if (m_block) Block::release(m_block);
}

void FrameSplitter::append(QByteArrayView bytes) {
  if (bytes.isEmpty()) return;
  std::memcpy(appendSpace(bytes.size()), bytes.data(), static_cast<std::size_t>(bytes.size()));
  m_tail += bytes.size();
}

char *FrameSplitter::makeRoom(qsizetype n) {
  const qsizetype unread = m_tail - m_head;
  const qsizetype want = sizeFor(unread + n);
  const bool held = m_block && m_block->refs > 1;
  const bool oversized = m_block && m_block->capacity > kKeepAtMost && want <= kKeepAtMost;
  if (m_block && !held && !oversized && want <= m_block->capacity) {
    // Frames handed out earlier have all been let go: their bytes may be
    // overwritten.
    std::memmove(m_block->bytes(), m_block->bytes() + m_head, static_cast<std::size_t>(unread));
  } else {
    // A held buffer stays as it is for its frames; the splitter moves on.
    Block *fresh = Block::create(want);
    if (unread) std::memcpy(fresh->bytes(), m_block->bytes() + m_head, static_cast<std::size_t>(unread));
    if (m_block) Block::release(m_block);
    m_block = fresh;
  }
  m_head = 0;
  m_tail = unread;
  return m_block->bytes() + m_tail;
}

FrameSplitter::Status FrameSplitter::next(ServerPacket &packet) {
  Frame f;
  const Status s = next(f);
  if (s == Status::Frame) packet = f.toPacket();
  return s;
}

FrameSplitter::Status FrameSplitter::noFrame() {
  if (m_damaged) return Status::Damaged;
  const qsizetype avail = m_tail - m_head;
  if (avail == 0) {
    if (m_block && m_block->refs == 1) {
      // One filled again and again with frames of the usual sizes stays.
      if (m_block->capacity > kKeepAtMost && (m_tookLarge || m_tail <= m_block->capacity / 8)) {
        Block::release(m_block);
        m_block = nullptr;
      }
      m_head = m_tail = 0;
      m_tookLarge = false;
    }
    return Status::NeedMore;
  }
  const char *p = m_block->bytes() + m_head;
  if (p[0] != frame::kStartMark) return fail(QStringLiteral("The stream does not start with a frame mark."));
  if (avail >= 2 && static_cast<uchar>(p[1]) != m_tag)
    return fail(QStringLiteral("The frame tag is %1, expected %2.")
                    .arg(static_cast<unsigned char>(p[1]))
                    .arg(static_cast<unsigned char>(m_tag)));
  if (avail < frame::kHeaderSize) return Status::NeedMore;
  const quint32 length = qFromBigEndian<quint32>(p + 2);
  if (length > frame::kMaxPayload)
    return fail(QStringLiteral("A frame declares %1 bytes, more than the %2 allowed.")
                    .arg(static_cast<qulonglong>(length))
                    .arg(frame::kMaxPayload));
  // The frame is not all here. Make room for the rest now, while only its
  // first bytes need moving, rather than when the buffer runs out mid-frame.
  const qsizetype size = frame::kHeaderSize + static_cast<qsizetype>(length);
  if (m_head + size > m_block->capacity) makeRoom(size - avail);
  return Status::NeedMore;
}

void FrameSplitter::discard(qsizetype n) {
  m_head += std::clamp<qsizetype>(n, 0, m_tail - m_head);
}

void FrameSplitter::reset() {
  if (m_block && m_block->refs > 1) {
    Block::release(m_block);
    m_block = nullptr;
  }
  m_head = m_tail = 0;
  m_damaged = false;
  m_damage.clear();
}

FrameSplitter::Status FrameSplitter::fail(QString reason) {
  m_damaged = true;
  m_damage = std::move(reason);
  return Status::Damaged;
}
