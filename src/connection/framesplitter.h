#pragma once

#include "connection/serverpacket.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <utility>

// Cuts the bytes of one connection into whole frames, in order.
//
// Every call decides only on what is buffered at that moment, so a consumer
// may append more bytes and take frames while it is still handling a frame
// it took earlier (a nested arrival): no frame is taken twice and none is
// taken before its last byte is there. Taking a frame costs the same however
// much is buffered behind it.
//
// Received bytes are copied once, into a buffer the splitter keeps from one
// arrival to the next, and a frame is handed out as a view into it: taking a
// frame allocates nothing. One thread only.
class FrameSplitter {
  struct Block;

 public:
  enum class Status { Frame, NeedMore, Damaged };

  // A frame taken from a splitter. Its payload points into the splitter's
  // buffer and stays valid for as long as this object holds the frame: until
  // it takes another frame, is cleared or is destroyed. Nothing the splitter
  // does meanwhile moves or frees those bytes, whether nested appends and
  // takes, reset() or the splitter's own end: while a frame is held, new bytes
  // go only past it, or into a fresh buffer while the old one lives on until
  // its last frame is let go. Copies share the bytes.
  class Frame {
   public:
    Frame() = default;
    Frame(const Frame &other) : m_type(other.m_type), m_subtype(other.m_subtype), m_payload(other.m_payload) {
      hold(other.m_block);
    }
    Frame(Frame &&other) noexcept
        : m_block(other.m_block),
          m_type(other.m_type),
          m_subtype(other.m_subtype),
          m_payload(other.m_payload) {
      other.m_block = nullptr;
      other.m_payload = {};
    }
    Frame &operator=(const Frame &other) {
      if (this != &other) {
        hold(other.m_block);
        m_type = other.m_type;
        m_subtype = other.m_subtype;
        m_payload = other.m_payload;
      }
      return *this;
    }
    Frame &operator=(Frame &&other) noexcept {
      if (this != &other) {
        clear();
        std::swap(m_block, other.m_block);
        m_type = other.m_type;
        m_subtype = other.m_subtype;
        m_payload = std::exchange(other.m_payload, {});
      }
      return *this;
    }
    ~Frame() { clear(); }

    int type() const { return m_type; }
    int subtype() const { return m_subtype; }
    QByteArrayView payload() const { return m_payload; }
    bool isNull() const { return m_block == nullptr; }
    // An owning copy, for keeping the frame past the rules above.
    ServerPacket toPacket() const { return {m_type, m_subtype, m_payload.toByteArray()}; }

    void clear() {
      if (m_block) Block::release(m_block);
      m_block = nullptr;
      m_payload = {};
    }

   private:
    friend class FrameSplitter;
    void hold(Block *block) {
      if (block == m_block) return;
      if (block) ++block->refs;
      if (m_block) Block::release(m_block);
      m_block = block;
    }

    Block *m_block = nullptr;
    int m_type = 0;
    int m_subtype = 0;
    QByteArrayView m_payload;
  };

  explicit FrameSplitter(int tag = frame::kDefaultTag);
  FrameSplitter(FrameSplitter &&other) noexcept;
  FrameSplitter &operator=(FrameSplitter &&other) noexcept;
  FrameSplitter(const FrameSplitter &) = delete;
  FrameSplitter &operator=(const FrameSplitter &) = delete;
  ~FrameSplitter();

  void append(QByteArrayView bytes);
  // Room for `n` more bytes, for reading straight from a device: write at
  // most `n` bytes there, then commit() how many were written, before any
  // other call.
  char *appendSpace(qsizetype n) {
    if (m_block && m_head == m_tail && m_block->refs == 1) m_head = m_tail = 0;
    if (m_block && m_block->capacity - m_tail >= n) return m_block->bytes() + m_tail;
    return makeRoom(n);
  }
  void commit(qsizetype n) { m_tail += n; }

  // Takes the next whole frame into `frame` (which lets go of what it held
  // first; it holds nothing unless the answer is Frame). Damaged is final
  // until reset(): the stream does not start with "*" and the tag, or
  // declares a payload over frame::kMaxPayload. NeedMore with nothing
  // buffered gives back a buffer grown for a large frame.
  Status next(Frame &frame) {
    const qsizetype avail = m_tail - m_head;
    if (avail >= frame::kHeaderSize && !m_damaged) {
      const uchar *p = reinterpret_cast<const uchar *>(m_block->bytes() + m_head);
      if (p[0] == uchar(frame::kStartMark) && p[1] == m_tag) {
        const quint32 length = qFromBigEndian<quint32>(p + 2);
        if (length <= frame::kMaxPayload && avail - frame::kHeaderSize >= qsizetype(length)) {
          frame.hold(m_block);
          frame.m_type = qFromBigEndian<quint16>(p + 6);
          frame.m_subtype = qFromBigEndian<quint16>(p + 8);
          frame.m_payload = QByteArrayView(p + frame::kHeaderSize, qsizetype(length));
          // Advance before the caller handles the frame, so a nested call
          // starts after it.
          m_head += frame::kHeaderSize + qsizetype(length);
          if (length > kLargeFrame) m_tookLarge = true;
          return Status::Frame;
        }
      }
    }
    frame.clear();
    return noFrame();
  }
  // The same with an owning copy of the payload.
  Status next(ServerPacket &packet);

  // What is buffered and not yet taken, for a look before framing starts
  // (the proxy's reply), and a way to drop such bytes.
  QByteArrayView pending() const {
    return m_block ? QByteArrayView(m_block->bytes() + m_head, m_tail - m_head) : QByteArrayView();
  }
  void discard(qsizetype n);
  // The whole size of the frame the buffered bytes start, once its header
  // is there: 0 before, or when they start no frame. A payload past
  // frame::kMaxPayload counts as that much.
  qsizetype headFrameSize() const {
    const QByteArrayView ahead = pending();
    if (ahead.size() < frame::kHeaderSize) return 0;
    const uchar *p = reinterpret_cast<const uchar *>(ahead.data());
    if (p[0] != uchar(frame::kStartMark) || p[1] != m_tag) return 0;
    return frame::kHeaderSize +
           qsizetype(std::min<quint32>(qFromBigEndian<quint32>(p + 2), frame::kMaxPayload));
  }

  bool damaged() const { return m_damaged; }
  QString damageReason() const { return m_damage; }
  // Drops what is buffered and the damage; the buffer is kept for reuse
  // unless a frame still holds it.
  void reset();

  // The size of the buffer now held, for checking that it is reused.
  qsizetype capacity() const { return m_block ? m_block->capacity : 0; }

 private:
  // A frame past this needs a buffer larger than the splitter keeps.
  static constexpr quint32 kLargeFrame = 512 * 1024;

  // The buffer, shared with the frames handed out of it. Not atomic: frames
  // stay on the splitter's thread.
  struct Block {
    qsizetype refs;  // the splitter's hold plus one per frame
    qsizetype capacity;
    char *bytes() { return reinterpret_cast<char *>(this + 1); }
    static Block *create(qsizetype capacity);
    static void release(Block *block) {
      if (--block->refs == 0) destroy(block);
    }
    static void destroy(Block *block);
  };

  char *makeRoom(qsizetype n);
  Status noFrame();
  Status fail(QString reason);

  Block *m_block = nullptr;
  qsizetype m_head = 0;  // first byte not yet taken
  qsizetype m_tail = 0;  // end of what is buffered
  uchar m_tag;
  bool m_tookLarge = false;  // since the buffer last ran empty
  bool m_damaged = false;
  QString m_damage;
};
