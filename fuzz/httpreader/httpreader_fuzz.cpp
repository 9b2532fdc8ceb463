// The network library's reader of web answers fed a server's bytes in pieces
// of any size. However the bytes arrive, the outcome is the same as when they
// come at once: the same head, body and fault. A head is never let past its
// bound, and a body never past the length its head gave.
//
// Input: four bytes that steer the pieces, then the answer.

#include "common/fuzzcheck.h"
#include "foundation/netplugin/httpreader.h"

#include <algorithm>
#include <cstring>

namespace {

class Steer {
 public:
  explicit Steer(quint32 seed) : m_x(seed | 1) {}
  quint32 below(quint32 n) {
    m_x ^= m_x << 13;
    m_x ^= m_x >> 17;
    m_x ^= m_x << 5;
    return n ? m_x % n : 0;
  }

 private:
  quint32 m_x;
};

struct Read {
  HttpReader reader;
  QByteArray body;
};

// Where the first head ends: its blank line, or -1.
qsizetype firstHeadEnd(QByteArrayView answer) {
  const qsizetype crlf = answer.indexOf("\n\r\n"), lf = answer.indexOf("\n\n");
  if (crlf < 0 || lf < 0) return std::max(crlf, lf);
  return std::min(crlf, lf);
}

void check(const Read &r, QByteArrayView answer) {
  const HttpReader &h = r.reader;
  if (h.headComplete()) {
    FUZZ_CHECK(h.status() >= 200 && h.status() <= 599, QString::number(h.status()));
    const qsizetype end = firstHeadEnd(answer);
    FUZZ_CHECK(end >= 0 && end < HttpReader::kMaxHead, QString::number(end));
  }
  if (h.contentLength() >= 0) FUZZ_CHECK(r.body.size() <= h.contentLength(), QString::number(r.body.size()));
  if (h.done() && h.contentLength() >= 0 && h.status() != 204 && h.status() != 304)
    FUZZ_CHECK(r.body.size() == h.contentLength(), QString::number(r.body.size()));
  FUZZ_CHECK(r.body.size() <= answer.size(), QString::number(r.body.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  quint32 seed;
  std::memcpy(&seed, data, 4);
  Steer steer(seed);
  const QByteArrayView answer(reinterpret_cast<const char *>(data) + 4, qsizetype(size - 4));

  Read whole;
  whole.reader.feed(answer, whole.body);
  whole.reader.closed();
  check(whole, answer);

  Read pieces;
  for (qsizetype at = 0; at < answer.size();) {
    const qsizetype piece =
        std::min<qsizetype>(answer.size() - at, 1 + steer.below(steer.below(2) ? 8 : 3000));
    pieces.reader.feed(answer.sliced(at, piece), pieces.body);
    at += piece;
  }
  pieces.reader.closed();
  check(pieces, answer);

  FUZZ_CHECK(pieces.reader.fault() == whole.reader.fault(), QStringLiteral("fault %1 in pieces, %2 whole")
                                                                .arg(int(pieces.reader.fault()))
                                                                .arg(int(whole.reader.fault())));
  FUZZ_CHECK(pieces.reader.headComplete() == whole.reader.headComplete(), QStringLiteral("head"));
  FUZZ_CHECK(pieces.reader.status() == whole.reader.status(), QString::number(pieces.reader.status()));
  FUZZ_CHECK(pieces.reader.done() == whole.reader.done(), QStringLiteral("done"));
  FUZZ_CHECK(pieces.body == whole.body, QStringLiteral("bodies differ"));
  FUZZ_CHECK(pieces.reader.contentLength() == whole.reader.contentLength(), QStringLiteral("length"));
  return 0;
}
