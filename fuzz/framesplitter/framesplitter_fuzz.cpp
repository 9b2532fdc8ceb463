// The frame splitter fed a server stream in pieces of any size, some read
// straight into its buffer, with frames held across later arrivals. Every
// frame must match a plain reading of the whole stream, and a held frame's
// bytes must stay as they were.
//
// Input: four bytes that steer the pieces and the holding, then the stream.

#include "common/fuzzcheck.h"
#include "connection/framesplitter.h"

#include <QtEndian>

#include <cstring>
#include <deque>
#include <vector>

namespace {

// Reads the whole stream once in a simple way to learn which frames it holds, then feeds the same
// bytes to a FrameSplitter in pieces and compares what comes out, frame by frame and in order.
// Steer turns the first four input bytes into every choice of piece size, feeding method, reading
// method and holding, so a run repeats exactly. At the end both readings must agree on the frame
// count and on damage.
struct Expected {
  int type;
  int subtype;
  QByteArray payload;
};

// The frames a whole stream holds, and whether it ends damaged.
std::vector<Expected> readPlainly(QByteArrayView s, bool *damaged) {
  std::vector<Expected> frames;
  *damaged = false;
  qsizetype at = 0;
  while (at < s.size()) {
    const qsizetype left = s.size() - at;
    const auto *p = reinterpret_cast<const uchar *>(s.data() + at);
    // The tag is judged only once it is there: a lone "*" at the end is an incomplete frame, not
    // damage.
    if (p[0] != '*' || (left >= 2 && p[1] != frame::kDefaultTag)) {
      *damaged = true;
      break;
    }
    if (left < frame::kHeaderSize) break;
    const quint32 length = qFromBigEndian<quint32>(p + 2);
    // Judged before asking whether the payload has arrived, so an oversized length is damage even
    // right after its header.
    if (length > frame::kMaxPayload) {
      *damaged = true;
      break;
    }
    // A payload that ends exactly at the stream's end still counts as complete; one byte less ends
    // the reading without damage.
    if (left - frame::kHeaderSize < qsizetype(length)) break;
    frames.push_back({qFromBigEndian<quint16>(p + 6), qFromBigEndian<quint16>(p + 8),
                      s.sliced(at + frame::kHeaderSize, length).toByteArray()});
    at += frame::kHeaderSize + length;
  }
  return frames;
}

// A tiny generator, so four input bytes steer a long run of choices.
class Steer {
 public:
  // A xorshift state of 0 would stay 0 for good, so the lowest bit is forced on. Seeds 6 and 7
  // therefore steer the same run.
  explicit Steer(quint32 seed) : m_x(seed | 1) {}
  quint32 next() {
    m_x ^= m_x << 13;
    m_x ^= m_x >> 17;
    m_x ^= m_x << 5;
    return m_x;
  }
  quint32 below(quint32 n) { return n ? next() % n : 0; }

 private:
  quint32 m_x;
};

// The payload is kept apart from the splitter's buffer, so it shows when the bytes seen through
// the frame change.
struct Held {
  FrameSplitter::Frame frame;
  QByteArray payload;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  quint32 seed;
  std::memcpy(&seed, data, 4);
  Steer steer(seed);
  const QByteArrayView stream(reinterpret_cast<const char *>(data) + 4, qsizetype(size - 4));

  bool damagedPlainly = false;
  const std::vector<Expected> expected = readPlainly(stream, &damagedPlainly);

  FrameSplitter splitter;
  std::deque<Held> held;
  // Index of the next expected frame, shared by both ways of reading, since each takes from the
  // same stream.
  size_t taken = 0;
  bool damaged = false;
  const auto checkHeld = [&] {
    for (const Held &h : held) FUZZ_CHECK(h.frame.payload() == h.payload, QString::number(h.payload.size()));
  };
  const auto takeAll = [&] {
    for (;;) {
      FrameSplitter::Frame frame;
      ServerPacket packet;
      // About one frame in four is read into an owning packet, the others as frames that can be
      // held.
      const bool owning = steer.below(4) == 0;
      const FrameSplitter::Status s = owning ? splitter.next(packet) : splitter.next(frame);
      if (s == FrameSplitter::Status::Damaged) {
        damaged = true;
        return;
      }
      if (s == FrameSplitter::Status::NeedMore) return;
      // Has to precede the indexing below, which would otherwise read past the list.
      FUZZ_CHECK(taken < expected.size(), QStringLiteral("a frame the stream does not hold"));
      const Expected &e = expected[taken++];
      const int type = owning ? packet.type : frame.type();
      const int subtype = owning ? packet.subtype : frame.subtype();
      const QByteArrayView payload = owning ? QByteArrayView(packet.payload) : frame.payload();
      FUZZ_CHECK(type == e.type && subtype == e.subtype && payload == e.payload,
                 QStringLiteral("frame %1 differs").arg(taken - 1));
      if (!owning && steer.below(3) == 0) {
        // Holds either a copy or the moved frame, to try both. Moving is fine here because the
        // comparison is done and the next pass declares a new frame.
        held.push_back({steer.below(2) ? FrameSplitter::Frame(frame) : std::move(frame), e.payload});
        if (held.size() > 8) held.pop_front();
      }
    }
  };

  qsizetype at = 0;
  while (at < stream.size()) {
    // Half the draws give 1 to 16 bytes, which often cut inside a header; the others give up to
    // 5000. With 100 bytes left, a draw of 300 becomes 100.
    const qsizetype piece =
        std::min<qsizetype>(stream.size() - at, 1 + steer.below(steer.below(2) ? 16 : 5000));
    if (steer.below(2)) {
      splitter.append(stream.sliced(at, piece));
    } else {
      // The bytes must be written before commit announces them, and the count committed is the one
      // asked for.
      char *room = splitter.appendSpace(piece);
      std::memcpy(room, stream.data() + at, size_t(piece));
      splitter.commit(piece);
    }
    at += piece;
    checkHeld();
    // Skipped about one time in three, so that several arrivals can pile up before frames are
    // taken.
    if (steer.below(3)) takeAll();
    // Releases a frame from any position, unlike the oldest-first drop in takeAll.
    if (!held.empty() && steer.below(4) == 0) held.erase(held.begin() + steer.below(quint32(held.size())));
    checkHeld();
  }
  // Collects what the last arrival left when its takeAll was skipped.
  takeAll();
  checkHeld();

  FUZZ_CHECK(damaged == damagedPlainly,
             QStringLiteral("damage seen %1, expected %2").arg(damaged).arg(damagedPlainly));
  if (damaged) {
    FUZZ_CHECK(taken == expected.size(), QStringLiteral("frames lost before the damage"));
    // Damage is final until reset.
    splitter.append(QByteArrayView("*\x14\0\0\0\0\0\1\0\1", 10));
    FrameSplitter::Frame frame;
    FUZZ_CHECK(splitter.next(frame) == FrameSplitter::Status::Damaged, QStringLiteral("damage forgotten"));
    splitter.reset();
    // The size is explicit because the literal contains zero bytes. It is one whole frame: length
    // 0, type 1, subtype 1, no payload.
    splitter.append(QByteArrayView("*\x14\0\0\0\0\0\1\0\1", 10));
    FUZZ_CHECK(splitter.next(frame) == FrameSplitter::Status::Frame, QStringLiteral("no frame after reset"));
  } else {
    FUZZ_CHECK(taken == expected.size(),
               QStringLiteral("%1 of %2 frames taken").arg(taken).arg(expected.size()));
  }
  // Frames still held must keep their bytes even after the reset and the appends above.
  checkHeld();
  return 0;
}
