/*
 * Cuts a byte stream, arriving in pieces of any size, into file frames and reports them to a sink.
 * A frame passes through Head, Header, Data and Trailer; one with a bad header or size goes to
 * Skip, which discards the rest of its stated length, so that parsing resumes behind it. m_buffer
 * gathers the head, header or trailer across pieces, while file bytes go straight to the sink. The
 * sink may call reset() from inside a callback; the generation count tells the running feed() to
 * stop.
 */
#include "directconnect/frameparser.h"

#include "connection/numcodec.h"
#include "directconnect/fileframe.h"

#include <algorithm>

namespace {
constexpr QByteArrayView kNameOpen = "<name>";
constexpr QByteArrayView kNameClose = "</name>";
constexpr QByteArrayView kSizeOpen = "<size>";
constexpr QByteArrayView kHeaderEnd = "</size><data>";
// "*", tag, length and "<name>": enough to tell a head from stray bytes.
constexpr qsizetype kHeadProbe = fileframe::kHeadSize + 6;
// Decimal digits of any size a frame can carry.
constexpr qsizetype kMaxSizeDigits = 10;
}  // namespace

void FrameParser::reset() {
  m_state = State::Head;
  m_buffer.clear();
  m_frameLength = 0;
  m_consumed = 0;
  m_remaining = 0;
  m_skipped = 0;
  // A feed() still on the stack compares this count after each step and sees that its state is
  // gone.
  ++m_generation;
}

void FrameParser::feed(QByteArrayView data, Sink &sink) {
  const quint64 generation = m_generation;
  qsizetype pos = 0;
  while (pos < data.size()) {
    const QByteArrayView rest = data.sliced(pos);
    switch (m_state) {
      case State::Head:
        pos += takeHead(rest, sink, generation);
        break;
      case State::Header:
        pos += takeHeader(rest, sink, generation);
        break;
      case State::Data: {
        const qsizetype n = static_cast<qsizetype>(std::min<qint64>(m_remaining, rest.size()));
        m_consumed += n;
        m_remaining -= n;
        pos += n;
        // The state moves on before the sink is called; done afterwards, it would overwrite a
        // reset() made in frameData().
        if (m_remaining == 0) m_state = State::Trailer;
        sink.frameData(rest.first(n));
        break;
      }
      case State::Trailer: {
        // The trailer may come split: after "</da" three more bytes are taken, and what follows
        // them is left for the next head.
        const qsizetype n = std::min(fileframe::kTrailer.size() - m_buffer.size(), rest.size());
        m_buffer += rest.first(n);
        m_consumed += n;
        pos += n;
        if (m_buffer.size() == fileframe::kTrailer.size()) {
          const End end = m_buffer == fileframe::kTrailer ? End::Complete : End::BadTrailer;
          m_state = State::Head;
          m_buffer.clear();
          sink.frameEnded(end);
        }
        break;
      }
      case State::Skip: {
        const qsizetype n = static_cast<qsizetype>(std::min<qint64>(m_remaining, rest.size()));
        m_consumed += n;
        m_remaining -= n;
        pos += n;
        if (m_remaining == 0) {
          m_state = State::Head;
          sink.frameEnded(m_skipEnd);
        }
        break;
      }
    }
    // After a reset the rest of this piece is dropped too, since it belongs to the abandoned
    // stream.
    if (generation != m_generation) return;
  }
  // Stray bytes are summed and reported together, here or just before the next frame opens; the
  // count is cleared before the call.
  if (m_skipped > 0) sink.bytesSkipped(std::exchange(m_skipped, 0));
}

// Tests as much of a head as has arrived, so a short buffer passes while nothing contradicts it.
// The buffer must not be empty, and *drop is set only when the result is false.
bool FrameParser::headIsPlausible(qsizetype *drop) const {
  const QByteArray &b = m_buffer;
  bool ok = b[0] == '*';
  if (ok && b.size() >= 2) ok = b[1] == m_tag;
  if (ok && b.size() >= fileframe::kHeadSize)
    ok = DecodeNum4(QByteArrayView(b).sliced(2, 4)) >= static_cast<double>(kMinLength);
  if (ok && b.size() > fileframe::kHeadSize) {
    const QByteArrayView seen = QByteArrayView(b).sliced(fileframe::kHeadSize);
    // Compares with an equally long start of "<name>"; takeHead() gathers at most 12 bytes, so no
    // more than 6 are compared.
    ok = kNameOpen.first(seen.size()) == seen;
  }
  if (ok) return true;
  // Drop up to the next "*" that could start a head.
  const qsizetype next = b.indexOf('*', 1);
  *drop = next < 0 ? b.size() : next;
  return false;
}

qsizetype FrameParser::takeHead(QByteArrayView data, Sink &sink, quint64 generation) {
  qsizetype used = 0;
  while (used < data.size()) {
    if (m_buffer.isEmpty()) {
      const qsizetype star = data.sliced(used).indexOf('*');
      if (star < 0) {
        m_skipped += data.size() - used;
        return data.size();
      }
      m_skipped += star;
      used += star;
    }
    const qsizetype n = std::min(kHeadProbe - m_buffer.size(), data.size() - used);
    m_buffer += data.sliced(used, n);
    used += n;
    qsizetype drop = 0;
    // What is left after a drop is tested again, because a real head may begin inside a false one:
    // with tag 20, the bytes "*", "x", "*", 20 lose the first two and keep the rest.
    while (!m_buffer.isEmpty() && !headIsPlausible(&drop)) {
      m_skipped += drop;
      m_buffer.remove(0, drop);
    }
    if (m_buffer.size() == kHeadProbe) {
      // The length field leaves out the 6 bytes up to its own end, so they are added: N = 56 makes
      // a frame of 62.
      m_frameLength =
          static_cast<qint64>(DecodeNum4(QByteArrayView(m_buffer).sliced(2, 4))) + fileframe::kHeadSize;
      m_consumed = kHeadProbe;
      m_buffer = m_buffer.sliced(fileframe::kHeadSize);  // the header so far: "<name>"
      m_state = State::Header;
      if (m_skipped > 0) sink.bytesSkipped(std::exchange(m_skipped, 0));
      if (generation != m_generation) return used;
      // The state is already Header, so the sink can refuse the frame by its length with a reset()
      // here, before its name is read.
      sink.frameOpened(m_frameLength);
      return used;
    }
  }
  return used;
}

qsizetype FrameParser::takeHeader(QByteArrayView data, Sink &sink, quint64 generation) {
  // The header must leave room for the trailer inside the frame.
  const qint64 limit =
      std::min<qint64>(kMaxHeader, m_frameLength - fileframe::kHeadSize - fileframe::kTrailer.size());
  const qsizetype take = static_cast<qsizetype>(std::min<qint64>(limit - m_buffer.size(), data.size()));
  m_buffer += data.first(take);
  m_consumed += take;

  // The whole buffer is searched on each call, so a closing tag split between two pieces is still
  // found.
  const qsizetype nameEnd = m_buffer.indexOf(kNameClose, kNameOpen.size());
  const qsizetype tail = nameEnd < 0 ? -1 : m_buffer.indexOf(kHeaderEnd, nameEnd + kNameClose.size());
  if (tail < 0) {
    // A full buffer without a complete header gives the frame up; frameStarted() is not called for
    // it.
    if (m_buffer.size() >= limit) startSkip(End::BadHeader);
    return take;
  }
  const qsizetype headerSize = tail + kHeaderEnd.size();
  const qsizetype excess = m_buffer.size() - headerSize;
  // The buffer may have run on into the file's bytes. With 49 bytes gathered and a 39-byte header,
  // 10 are given back: they leave m_consumed and the returned count, and feed() passes them on as
  // data.
  m_consumed -= excess;
  const qsizetype used = take - excess;

  const QByteArrayView sizePart =
      QByteArrayView(m_buffer).sliced(nameEnd + kNameClose.size(), tail - nameEnd - kNameClose.size());
  const QByteArrayView digits = sizePart.startsWith(kSizeOpen) ? sizePart.sliced(kSizeOpen.size()) : "";
  // Signs, blanks and an empty field are refused, and at most ten digits cannot overflow the
  // conversion below.
  const bool wellFormed =
      !digits.empty() && digits.size() <= kMaxSizeDigits &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!wellFormed) {
    startSkip(End::BadHeader);
    return used;
  }
  // The limit on the buffer left room for the trailer, so this cannot be negative. A 62-byte frame
  // with a 39-byte header carries 62 - 6 - 39 - 7 = 10 bytes, and the size field must say the
  // same.
  const qint64 dataLength = m_frameLength - fileframe::kHeadSize - headerSize - fileframe::kTrailer.size();
  if (digits.toByteArray().toLongLong() != dataLength) {
    startSkip(End::SizeMismatch);
    return used;
  }
  Header header{m_buffer.sliced(kNameOpen.size(), nameEnd - kNameOpen.size()), m_frameLength, dataLength};
  m_buffer.clear();
  m_remaining = dataLength;
  // A file of no bytes goes straight to its trailer, as Data would wait for bytes that do not
  // come.
  m_state = dataLength > 0 ? State::Data : State::Trailer;
  if (generation == m_generation) sink.frameStarted(header);
  return used;
}

// Needs m_consumed to be exact, with any excess already given back, or the skip would end off the
// frame's border. The sink hears the reason through frameEnded() once the last byte is skipped.
void FrameParser::startSkip(End why) {
  m_state = State::Skip;
  m_skipEnd = why;
  m_buffer.clear();
  m_remaining = m_frameLength - m_consumed;
}
