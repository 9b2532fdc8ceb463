/*
 * Reads an HTTP/1.x answer as a state machine over a buffer. feed appends bytes and run takes one
 * step after another until a step lacks input; the unread rest waits in m_in for the next feed.
 * headLine gathers status and headers, and endOfHead decides from them how the body is delimited.
 * m_pos and m_scanned are offsets into m_in and must be moved whenever its front is cut off. Once
 * Done or Failed is reached, further bytes are ignored.
 */
#include "foundation/netplugin/httpreader.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// A chunk's size line with its extensions.
constexpr qsizetype kMaxChunkLine = 1024;

// Digits only: a sign, a blank or a 0x prefix gives no number. In base 16, "1A" is 1 * 16 + 10 =
// 26.
std::optional<qint64> number(QByteArrayView text, int base) {
  // 15 hexadecimal or 18 decimal digits cannot overflow.
  if (text.isEmpty() || text.size() > (base == 16 ? 15 : 18)) return std::nullopt;
  qint64 n = 0;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    n = n * base + digit;
  }
  return n;
}

// Every item of the comma-separated values of one header, trimmed, empty ones dropped.
QList<QByteArray> items(const QList<std::pair<QByteArray, QByteArray>> &headers, QByteArrayView name) {
  QList<QByteArray> out;
  for (const auto &[n, value] : headers) {
    // An exact comparison, so `name` must be in lower case, as headLine stores the names.
    if (n != name) continue;
    for (const QByteArray &item : value.split(',')) {
      const QByteArray t = item.trimmed();
      if (!t.isEmpty()) out.append(t);
    }
  }
  return out;
}

}  // namespace

void HttpReader::feed(QByteArrayView bytes, QByteArray &body) {
  if (m_step == Step::Done || m_step == Step::Failed) return;
  m_in.append(bytes);
  run(body);
  // Keep only what is still to be read.
  m_in.remove(0, m_pos);
  // Moves with the bytes cut off: with m_pos 60 and m_scanned 100, 40 remain searched. After body
  // bytes m_pos can be the larger, hence the floor of 0.
  m_scanned = std::max<qsizetype>(0, m_scanned - m_pos);
  m_pos = 0;
}

void HttpReader::closed() {
  // The close is a proper end only for a body without length or chunks; in any other unfinished
  // step something is missing, even if no byte ever came.
  if (m_step == Step::UntilClose)
    m_step = Step::Done;
  else if (m_step != Step::Done && m_step != Step::Failed)
    fail(Fault::Truncated);
}

bool HttpReader::hasHeader(QByteArrayView name) const {
  const QByteArray lower = name.toByteArray().toLower();
  return std::any_of(m_headers.begin(), m_headers.end(), [&](const auto &h) { return h.first == lower; });
}

QByteArray HttpReader::header(QByteArrayView name) const {
  const QByteArray lower = name.toByteArray().toLower();
  for (const auto &[n, value] : m_headers)
    if (n == lower) return value;
  return {};
}

void HttpReader::run(QByteArray &body) {
  for (;;) {
    QByteArrayView line;
    switch (m_step) {
      case Step::Head:
      case Step::Trailer: {
        const qsizetype from = m_pos;
        // The budget is shared by interim heads, the final head and trailers, and m_headBytes is
        // never set back: after 65,000 of the 65,536 bytes, the next line may take 536 with its
        // line end.
        if (!nextLine(line, kMaxHead - m_headBytes)) return;
        m_headBytes += m_pos - from;
        if (m_step == Step::Trailer) {
          // Trailer lines are counted and dropped; the empty one ends the answer.
          if (line.isEmpty()) m_step = Step::Done;
        } else if (!headLine(line)) {
          return fail(Fault::Malformed);
        }
        continue;
      }
      case Step::Length:
        takeBody(body, m_left);
        // Something left means m_in is used up, so the step goes on with the next feed.
        if (m_left > 0) return;
        m_step = Step::Done;
        continue;
      case Step::ChunkSize: {
        if (!nextLine(line, kMaxChunkLine)) return;
        // Extensions are cut off: "1a;x=y" is a chunk of 26 bytes.
        const qsizetype semicolon = line.indexOf(';');
        const auto size = number((semicolon < 0 ? line : line.first(semicolon)).trimmed(), 16);
        if (!size) return fail(Fault::Malformed);
        m_left = *size;
        // A chunk of size 0 is the last and has no data; trailers follow it.
        m_step = m_left == 0 ? Step::Trailer : Step::ChunkData;
        continue;
      }
      case Step::ChunkData:
        takeBody(body, m_left);
        if (m_left > 0) return;
        m_step = Step::ChunkEnd;
        continue;
      case Step::ChunkEnd:
        // Only a line end may follow the data, and two bytes are just enough for CR LF.
        if (!nextLine(line, 2)) return;
        if (!line.isEmpty()) return fail(Fault::Malformed);
        m_step = Step::ChunkSize;
        continue;
      case Step::UntilClose: {
        // Never used up, so this step lasts until closed is called.
        qint64 unbounded = std::numeric_limits<qint64>::max();
        takeBody(body, unbounded);
        return;
      }
      case Step::Done:
      case Step::Failed:
        return;
    }
  }
}

// False while the line has not all arrived, and when it cannot fit in
// `limit` bytes with its line end (the answer has then failed).
bool HttpReader::nextLine(QByteArrayView &line, qsizetype limit) {
  // Starts behind what was already searched, so a long line that comes in small pieces is not
  // scanned from its start each time.
  const qsizetype end = m_in.indexOf('\n', std::max(m_pos, m_scanned));
  if (end < 0) {
    m_scanned = m_in.size();
    // Even if its line end came next, the line would be too long.
    if (m_in.size() - m_pos + 1 > limit)
      fail(m_step == Step::Head || m_step == Step::Trailer ? Fault::HeadTooLarge : Fault::Malformed);
    return false;
  }
  if (end + 1 - m_pos > limit) {
    fail(m_step == Step::Head || m_step == Step::Trailer ? Fault::HeadTooLarge : Fault::Malformed);
    return false;
  }
  // A view into m_in, good only until the buffer changes; headLine copies what it keeps.
  line = QByteArrayView(m_in).sliced(m_pos, end - m_pos);
  if (line.endsWith('\r')) line.chop(1);
  m_pos = end + 1;
  m_scanned = m_pos;
  return true;
}

bool HttpReader::headLine(QByteArrayView line) {
  // A status of 0 means the status line is still to come, at the start and again after an interim
  // head.
  if (m_status == 0) {
    // "HTTP/1.x 200 Reason"
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[8] != ' ') return false;
    const QByteArrayView rest = line.sliced(9);
    const auto code = number(rest.first(3), 10);
    // A fourth digit is refused, so "2000" is not taken for 200. A missing reason is allowed and
    // leaves m_reason empty.
    if (!code || *code < 100 || *code > 599 || (rest.size() > 3 && rest[3] != ' ')) return false;
    m_status = int(*code);
    m_reason = rest.sliced(3).trimmed().toByteArray();
    return true;
  }
  if (line.isEmpty()) return endOfHead();
  if (line.front() == ' ' || line.front() == '\t') {
    // A value continued on a folded line.
    if (!m_headers.isEmpty()) m_headers.last().second += ' ' + line.trimmed().toByteArray();
    return true;
  }
  const qsizetype colon = line.indexOf(':');
  if (colon <= 0) return true;  // not a header: passed over
  m_headers.append(
      {line.first(colon).trimmed().toByteArray().toLower(), line.sliced(colon + 1).trimmed().toByteArray()});
  return true;
}

bool HttpReader::endOfHead() {
  if (m_status < 200) {
    // An interim answer; the real one follows. We never ask to switch protocols.
    if (m_status == 101) return false;
    // m_step stays at Head, so the next line is read as a status line again.
    m_status = 0;
    m_reason.clear();
    m_headers.clear();
    return true;
  }
  QList<QByteArray> codings = items(m_headers, "transfer-encoding");
  codings.removeIf([](const QByteArray &c) { return c.compare("identity", Qt::CaseInsensitive) == 0; });
  m_chunked = !codings.isEmpty();
  if (m_chunked && (codings.size() != 1 || codings.first().compare("chunked", Qt::CaseInsensitive) != 0))
    return false;  // a coding we cannot undo
  for (const QByteArray &value : items(m_headers, "content-length")) {
    const auto length = number(value, 10);
    // Repeated lengths must agree: "5, 5" counts as 5, while "5, 6" fails the answer.
    if (!length || (m_length >= 0 && *length != m_length)) return false;
    m_length = *length;
  }
  m_headDone = true;
  // The order matters: 204 and 304 have no body whatever their headers say, and chunks take
  // precedence over a length.
  if (m_status == 204 || m_status == 304 || (!m_chunked && m_length == 0)) {
    m_step = Step::Done;
  } else if (m_chunked) {
    m_step = Step::ChunkSize;
  } else if (m_length > 0) {
    m_left = m_length;
    m_step = Step::Length;
  } else {
    m_step = Step::UntilClose;
  }
  return true;
}

void HttpReader::takeBody(QByteArray &body, qint64 &left) {
  const qint64 n = std::min<qint64>(left, m_in.size() - m_pos);
  body.append(m_in.constData() + m_pos, n);
  m_pos += n;
  left -= n;
}

void HttpReader::fail(Fault fault) {
  m_fault = fault;
  m_step = Step::Failed;
  // The offsets are cleared along with the buffer, so the trimming in feed that follows has
  // nothing to cut.
  m_in.clear();
  m_pos = m_scanned = 0;
}
