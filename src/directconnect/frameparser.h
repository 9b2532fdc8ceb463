#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Reads the file frames of a direct link (see fileframe.h) from a byte stream
// in pieces of any size: a frame may be split anywhere, several frames may
// come in one piece. Nothing it keeps grows with the frame: the file's bytes
// are handed on as they arrive.
//
// Between frames, bytes that cannot start one (the rest of a frame the
// partner aborted) are skipped until a head: "*", the packet tag, a length
// that can hold a header, and "<name>".
class FrameParser {
 public:
  struct Header {
    QByteArray name;     // as sent, between "<name>" and "</name>"
    qint64 frameLength;  // the whole frame, N + 6
    qint64 dataLength;   // the file's bytes
  };

  enum class End {
    Complete,      // the trailer closed the frame
    BadHeader,     // no well-formed header; the frame's bytes were skipped
    SizeMismatch,  // the size field disagrees with the length; skipped
    BadTrailer,    // the data did not end with "</data>"
  };

  class Sink {
   public:
    virtual ~Sink() = default;
    // A head announced a frame of this many bytes; nothing of it is kept yet.
    virtual void frameOpened(qint64 frameLength) = 0;
    // The header was read; dataLength bytes of frameData() follow.
    virtual void frameStarted(const Header &header) = 0;
    virtual void frameData(QByteArrayView bytes) = 0;
    // The frame's last byte was read.
    virtual void frameEnded(End end) = 0;
    // Bytes outside any frame were dropped.
    virtual void bytesSkipped(qint64 count) = 0;
  };

  explicit FrameParser(int packetTag = 20) : m_tag(static_cast<char>(packetTag)) {}

  // Any sink call may reset() the parser; the rest of `data` is then dropped.
  void feed(QByteArrayView data, Sink &sink);
  void reset();

  // 0 while no frame is open.
  qint64 frameLength() const { return m_state == State::Head ? 0 : m_frameLength; }
  // Bytes of the open frame read so far, head included.
  qint64 frameReceived() const { return m_state == State::Head ? 0 : m_consumed; }

  // Headers longer than this are not headers.
  static constexpr qsizetype kMaxHeader = 1024;
  // The shortest N: empty name, empty size, no data.
  static constexpr qint64 kMinLength = 39;

 private:
  enum class State { Head, Header, Data, Trailer, Skip };

  qsizetype takeHead(QByteArrayView data, Sink &sink, quint64 generation);
  qsizetype takeHeader(QByteArrayView data, Sink &sink, quint64 generation);
  bool headIsPlausible(qsizetype *drop) const;
  void startSkip(End why);

  char m_tag;
  State m_state = State::Head;
  QByteArray m_buffer;  // the head being recognised, or the header being read
  qint64 m_frameLength = 0;
  qint64 m_consumed = 0;   // bytes of the open frame read
  qint64 m_remaining = 0;  // data or skip bytes still to come
  End m_skipEnd = End::BadHeader;
  qint64 m_skipped = 0;
  quint64 m_generation = 0;
};
