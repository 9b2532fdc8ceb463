/*
 * Checks how a byte stream that arrives in arbitrary pieces is cut back into frames. Bytes go in
 * through append, or through appendSpace followed by commit, and next is called until it reports
 * NeedMore or Damaged. A frame can be taken as a ServerPacket or as a Frame, a handle that keeps
 * its bytes readable inside the splitter's buffer. The later tests hold such handles while more
 * data arrives, then check that the buffer is reused and given back once they are released.
 */
#include "connection/framesplitter.h"
#include "connection/numcodec.h"

#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

QByteArray frameOf(const QByteArray &payload, int type, int subtype) {
  // The result is dereferenced unchecked, so pass just payloads and numbers that BuildServerPacket
  // accepts.
  return *BuildServerPacket(payload, type, subtype);
}

// The way the socket's data handler uses the splitter: append what arrived,
// then hand out every whole frame. `onFrame` may call arrive() again.
struct Reader {
  FrameSplitter splitter;
  std::vector<ServerPacket> frames;
  std::function<void(const ServerPacket &)> onFrame;
  bool damaged = false;

  void arrive(QByteArrayView bytes) {
    splitter.append(bytes);
    // Local to each call, so a nested arrive() made from onFrame does not overwrite the packet the
    // outer call is still handling.
    ServerPacket p;
    for (;;) {
      const auto status = splitter.next(p);
      if (status == FrameSplitter::Status::Damaged) {
        damaged = true;
        return;
      }
      if (status == FrameSplitter::Status::NeedMore) return;
      // Recorded before onFrame runs, so a frame stands ahead of those that arrive while it is
      // being handled.
      frames.push_back(p);
      if (onFrame) onFrame(p);
    }
  }
};

struct Sample {
  QByteArray stream;
  std::vector<ServerPacket> frames;
};

Sample sampleStream() {
  Sample s;
  // Payloads chosen to upset the framing: empty ones, one that starts with the frame tag 42, 20,
  // one of 70000 bytes whose length needs more than 16 bits, and a lone null byte.
  const struct {
    QByteArray payload;
    int type, subtype;
  } parts[] = {
      {"6.1.0", 1, 4},
      {"", 1, 10},
      {bytesOf({42, 20, 42, 20, 0}), 2, 7},
      {QByteArray(70000, 'L'), 2, 7},
      {"Lobby:hello", 2, 7},
      {QByteArray(1, '\0'), 7, 16},
  };
  for (const auto &p : parts) {
    s.stream += frameOf(p.payload, p.type, p.subtype);
    s.frames.push_back({p.type, p.subtype, p.payload});
  }
  return s;
}

void expectSameFrames(const std::vector<ServerPacket> &got, const std::vector<ServerPacket> &want,
                      const char *how) {
  // A failed ASSERT leaves just this helper, not the calling test, but it does keep the loop from
  // indexing past the end of got.
  ASSERT_EQ(got.size(), want.size()) << how;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << how << " frame " << i;
    EXPECT_EQ(got[i].subtype, want[i].subtype) << how << " frame " << i;
    EXPECT_EQ(got[i].payload, want[i].payload) << how << " frame " << i;
  }
}

}  // namespace

TEST(FrameSplitter, SameFramesWhateverTheChunking) {
  const Sample s = sampleStream();
  {
    Reader r;
    r.arrive(s.stream);
    expectSameFrames(r.frames, s.frames, "all at once");
  }
  {
    Reader r;
    for (qsizetype i = 0; i < s.stream.size(); ++i) r.arrive(s.stream.sliced(i, 1));
    expectSameFrames(r.frames, s.frames, "byte by byte");
  }
  // Fixed seeds make a failing split repeatable.
  for (quint32 seed = 1; seed <= 50; ++seed) {
    QRandomGenerator rng(seed);
    Reader r;
    for (qsizetype at = 0; at < s.stream.size();) {
      // bounded(20000) gives 0 to 19999, so adding 1 makes every chunk at least one byte and the
      // loop is sure to advance.
      const qsizetype n = std::min<qsizetype>(s.stream.size() - at, 1 + rng.bounded(20000));
      r.arrive(s.stream.sliced(at, n));
      at += n;
    }
    expectSameFrames(r.frames, s.frames, "random chunks");
    EXPECT_TRUE(r.splitter.pending().isEmpty());
  }
}

TEST(FrameSplitter, FrameInThreeArrivalsIsTakenOnceWhenItsLastByteComes) {
  const QByteArray f = frameOf("hello world", 2, 7);
  Reader r;
  r.arrive(f.first(3));
  EXPECT_TRUE(r.frames.empty());
  // The frame has 21 bytes, 10 of header and 11 of payload. The first two arrivals bring 3 and 8
  // of them, so now the header is whole and one payload byte is there, which must not be enough.
  r.arrive(f.sliced(3, 8));
  EXPECT_TRUE(r.frames.empty());
  r.arrive(f.sliced(11));
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].payload, "hello world");
}

TEST(FrameSplitter, EmptyPayloadIsExactlyTheHeader) {
  Reader r;
  // The second frame is cut to 9 bytes, one short of a header, and has to stay pending untouched.
  r.arrive(frameOf("", 1, 10) + frameOf("x", 1, 1).first(9));
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.splitter.pending().size(), 9);
}

TEST(FrameSplitter, NestedArrivalTakesEachFrameOnce) {
  const QByteArray a = frameOf("A", 2, 7), b = frameOf("B", 2, 7), c = frameOf("C", 2, 7);
  const QByteArray d = frameOf("D", 2, 7);

  struct Case {
    const char *name;
    QByteArray nested;  // what arrives while A is being handled
    QByteArray later;   // what arrives after
    std::vector<QByteArray> order;
  };
  const Case cases[] = {
      {"two whole frames", b + c, {}, {"A", "B", "C"}},
      {"one and a half frames", b + c.first(4), c.sliced(4), {"A", "B", "C"}},
      {"half a frame", b.first(5), b.sliced(5) + c, {"A", "B", "C"}},
  };
  for (const auto &cs : cases) {
    Reader r;
    bool nestedDone = false;
    // Data arriving while A is handled goes through a nested arrive() on the same splitter. A must
    // already be consumed by then, or the nested call would take it a second time.
    r.onFrame = [&](const ServerPacket &p) {
      if (p.payload == "A" && !nestedDone) {
        nestedDone = true;
        r.arrive(cs.nested);
      }
    };
    r.arrive(a);
    if (!cs.later.isEmpty()) r.arrive(cs.later);
    // One more frame at the end shows that the splitter still stands on a frame boundary after the
    // nesting.
    r.arrive(d);
    std::vector<QByteArray> got;
    for (const auto &p : r.frames) got.push_back(p.payload);
    std::vector<QByteArray> want = cs.order;
    want.push_back("D");
    EXPECT_EQ(got, want) << cs.name;
  }
}

TEST(FrameSplitter, RefusesDamagedStreams) {
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  // Each stream is refused for its tag or its length. The last case shows that a single wrong byte
  // is enough: "x" cannot begin a tag, so the splitter does not wait for the rest of a header.
  const Case cases[] = {
      {"oversize length", bytesOf({42, 20, 1, 0, 0, 1, 0, 2, 0, 7})},
      {"largest length the codec can write", bytesOf({42, 20, 255, 255, 255, 255, 0, 2, 0, 7})},
      {"HTTP text", "HTTP/1.0 200 Connection established\r\n\r\n"},
      {"wrong tag", bytesOf({42, 21, 0, 0, 0, 0, 0, 1, 0, 1})},
      {"garbage after a good frame", frameOf("ok", 1, 1) + "x"},
  };
  for (const auto &c : cases) {
    Reader r;
    r.arrive(c.bytes);
    EXPECT_TRUE(r.damaged) << c.name;
    EXPECT_FALSE(r.splitter.damageReason().isEmpty()) << c.name;
    // Damage is final until the connection starts again.
    r.damaged = false;
    // This frame is valid in itself, yet it must be refused because the damage came before it.
    r.arrive(frameOf("after", 1, 1));
    EXPECT_TRUE(r.damaged) << c.name;
    r.splitter.reset();
    // The last case took a good frame before the damage, which would otherwise be counted below.
    r.frames.clear();
    r.arrive(frameOf("fresh", 1, 1));
    ASSERT_EQ(r.frames.size(), 1u) << c.name;
  }
}

TEST(FrameSplitter, LengthAtTheBoundWaitsForItsBytes) {
  Reader r;
  QByteArray header = bytesOf({42, 20});
  // A length of exactly kMaxPayload is still allowed, so with no payload there yet the answer is
  // to wait, not to report damage.
  header += EncodeNum4(frame::kMaxPayload).value;
  header += bytesOf({0, 2, 0, 7});
  r.arrive(header);
  EXPECT_FALSE(r.damaged);
  EXPECT_TRUE(r.frames.empty());
}

// What a reader bounds its read-ahead by: the frame at the head is known
// once its header is there, however little of its payload came.
TEST(FrameSplitter, HeadFrameSizeIsKnownFromTheHeaderAlone) {
  const QByteArray frame = frameOf(QByteArray(300, 'x'), 2, 7);
  QByteArray huge = bytesOf({42, 20});
  // One more than the bound. The size reported for it is held at header plus kMaxPayload, so a
  // reader that plans its buffer by this number has an upper limit.
  huge += EncodeNum4(frame::kMaxPayload + 1).value;
  huge += bytesOf({0, 2, 0, 7});
  const struct {
    const char *name;
    QByteArray bytes;
    qsizetype size;
  } cases[] = {
      {"nothing", {}, 0},
      {"part of a header", frame.left(frame::kHeaderSize - 1), 0},
      {"a header alone", frame.left(frame::kHeaderSize), frame.size()},
      {"a frame and part of the next", frame + frame.left(12), frame.size()},
      {"not a frame", QByteArray("HTTP/1.1 200 OK\r\n"), 0},
      {"a length past the most", huge, frame::kHeaderSize + frame::kMaxPayload},
  };
  for (const auto &c : cases) {
    FrameSplitter splitter;
    splitter.append(c.bytes);
    EXPECT_EQ(splitter.headFrameSize(), c.size) << c.name;
  }
}

TEST(FrameSplitter, DiscardDropsBytesBeforeFraming) {
  FrameSplitter s;
  const QByteArray reply = "HTTP/1.0 200 OK\r\n\r\n";
  s.append(reply + frameOf("hi", 1, 3));
  EXPECT_EQ(s.pending().first(reply.size()), reply);
  // The reply has to go before next() is called, since HTTP text at the head counts as damage and
  // that lasts until reset().
  s.discard(reply.size());
  ServerPacket p;
  ASSERT_EQ(s.next(p), FrameSplitter::Status::Frame);
  EXPECT_EQ(p.payload, "hi");
  EXPECT_EQ(s.next(p), FrameSplitter::Status::NeedMore);
}

namespace {

// A payload whose bytes tell it apart from any other frame of the tests.
QByteArray marked(char mark, qsizetype size) {
  QByteArray b(size, mark);
  // Puts a digit at every seventh place, 0, 7, 4, 1, 8 and so on, so that bytes shifted by a few
  // places compare unequal, which a run of one letter would not show.
  for (qsizetype i = 0; i < size; i += 7) b[i] = static_cast<char>('0' + i % 10);
  return b;
}

}  // namespace

// A frame handed out stays readable while its holder keeps it, whatever
// arrives and is taken meanwhile: the rule that lets a handler append and
// take frames while it still reads its own.
TEST(FrameSplitter, HeldFrameSurvivesWhatHappensWhileItIsHeld) {
  const QByteArray held = marked('H', 300);
  struct Case {
    const char *name;
    // The splitter is passed inside an optional so that a case can destroy it outright: s->reset()
    // empties the splitter, while s.reset() ends its life.
    std::function<void(std::optional<FrameSplitter> &)> meanwhile;
  };
  const Case cases[] = {
      {"small nested arrivals, taken and dropped",
       [](std::optional<FrameSplitter> &s) {
         FrameSplitter::Frame f;
         for (int i = 0; i < 500; ++i) {
           s->append(frameOf(marked('a', 100), 2, 7));
           // Reusing f lets go of the previous frame each time, so the splitter is free to reclaim
           // that space, but must not reclaim the front that `mine` still holds.
           ASSERT_EQ(s->next(f), FrameSplitter::Status::Frame);
         }
       }},
      {"an arrival larger than the buffer",
       [](std::optional<FrameSplitter> &s) {
         s->append(frameOf(marked('b', 3 * 1024 * 1024), 2, 7));
         FrameSplitter::Frame f;
         ASSERT_EQ(s->next(f), FrameSplitter::Status::Frame);
         EXPECT_EQ(f.payload(), marked('b', 3 * 1024 * 1024));
       }},
      {"a frame arriving byte by byte",
       [](std::optional<FrameSplitter> &s) {
         const QByteArray f = frameOf(marked('c', 20000), 2, 7);
         FrameSplitter::Frame got;
         for (qsizetype i = 0; i < f.size(); ++i) {
           s->append(f.sliced(i, 1));
           // Asking after every byte makes the splitter handle 20009 incomplete states before the
           // last byte completes the 20010-byte frame.
           EXPECT_EQ(s->next(got),
                     i + 1 < f.size() ? FrameSplitter::Status::NeedMore : FrameSplitter::Status::Frame);
         }
       }},
      {"reset and new bytes",
       [](std::optional<FrameSplitter> &s) {
         s->reset();
         s->append(frameOf(marked('d', 5000), 2, 7));
       }},
      {"the splitter gone", [](std::optional<FrameSplitter> &s) { s.reset(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<FrameSplitter> s(std::in_place);
    s->append(frameOf(held, 3, 2) + frameOf("next", 2, 7));
    FrameSplitter::Frame mine;
    ASSERT_EQ(s->next(mine), FrameSplitter::Status::Frame);
    {
      // The frame after it is taken and let go, so only `mine` guards the
      // front of the buffer.
      FrameSplitter::Frame other;
      ASSERT_EQ(s->next(other), FrameSplitter::Status::Frame);
      EXPECT_EQ(other.payload(), "next");
    }
    c.meanwhile(s);
    // The held frame is the one of type 3/2 while the others are 2/7, so a mix-up would show in
    // the numbers as well as in the bytes.
    EXPECT_EQ(mine.type(), 3);
    EXPECT_EQ(mine.subtype(), 2);
    EXPECT_EQ(mine.payload(), held);
  }
}

TEST(FrameSplitter, NestedArrivalsWhileHandlingAHeldFrameKeepOrderAndBytes) {
  // The outer handler reads its payload only after the nested arrivals,
  // which are large enough to need a bigger buffer.
  const QByteArray first = marked('F', 1000);
  const QByteArray big = marked('B', 200000);
  FrameSplitter s;
  std::vector<QByteArray> order;
  // A std::function, so that the lambda can call itself by name.
  std::function<void(QByteArrayView)> arrive = [&](QByteArrayView bytes) {
    s.append(bytes);
    // Each nesting level has its own Frame. With a shared one, the nested next() would release the
    // bytes that the outer payload view still points into.
    FrameSplitter::Frame f;
    while (s.next(f) == FrameSplitter::Status::Frame) {
      const QByteArrayView payload = f.payload();
      // Brings a whole large frame and the first 5 bytes of another. The nested call handles the
      // large one and leaves the 5 bytes pending.
      if (payload == first) arrive(frameOf(big, 2, 7) + frameOf("tail", 2, 7).first(5));
      // Recorded after the nested call, unlike in Reader, so the large frame comes before the one
      // whose handler received it.
      order.push_back(payload.toByteArray());
    }
  };
  arrive(frameOf("lead", 2, 7) + frameOf(first, 2, 7));
  arrive(frameOf("tail", 2, 7).sliced(5));
  EXPECT_EQ(order, (std::vector<QByteArray>{"lead", big, first, "tail"}));
}

TEST(FrameSplitter, FrameCopiesShareTheBytesAndMovesHandThemOn) {
  FrameSplitter s;
  s.append(frameOf("shared", 2, 7));
  FrameSplitter::Frame a;
  ASSERT_EQ(s.next(a), FrameSplitter::Status::Frame);
  FrameSplitter::Frame copy = a;
  FrameSplitter::Frame moved = std::move(a);
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(a.payload().isEmpty());
  moved.clear();
  // With the moved handle cleared and the splitter reset, `copy` is the last holder of the old
  // bytes, and the new data must not be written over them.
  s.reset();
  s.append(frameOf(marked('z', 100000), 2, 7));
  EXPECT_EQ(copy.payload(), "shared");
  EXPECT_EQ(copy.toPacket().payload, "shared");
  // A holder that takes nothing holds nothing.
  FrameSplitter::Frame f;
  ASSERT_EQ(s.next(f), FrameSplitter::Status::Frame);
  EXPECT_EQ(s.next(f), FrameSplitter::Status::NeedMore);
  EXPECT_TRUE(f.isNull());
}

TEST(FrameSplitter, KeepsItsBufferOnceFramesAreLetGo) {
  FrameSplitter s;
  FrameSplitter::Frame f;
  const char *front = nullptr;
  // Arrivals that end on a frame boundary: each starts again at the front
  // of the same buffer.
  for (int i = 0; i < 1000; ++i) {
    s.append(frameOf(marked('k', 1 + i % 500), 2, 7));
    ASSERT_EQ(s.next(f), FrameSplitter::Status::Frame);
    if (!front) front = f.payload().data();
    EXPECT_EQ(f.payload().data(), front) << i;
    // This second call finds nothing, and so releases f and leaves the buffer empty. Without it, f
    // would still hold the front when the next frame is appended.
    ASSERT_EQ(s.next(f), FrameSplitter::Status::NeedMore);
  }
  // Arrivals cut anywhere: the buffer does not keep growing.
  const QByteArray stream = [] {
    QByteArray b;
    // Payloads of 0 to 1999 bytes, 2019000 bytes in all with the headers, fed below in 505 pieces
    // that mostly end inside a frame.
    for (int i = 0; i < 2000; ++i) b += frameOf(marked('m', i % 3000), 2, 7);
    return b;
  }();
  std::set<qsizetype> sizes;
  for (qsizetype at = 0; at < stream.size(); at += 4000) {
    s.append(stream.sliced(at, std::min<qsizetype>(4000, stream.size() - at)));
    while (s.next(f) == FrameSplitter::Status::Frame) {
    }
    // The first quarter is left for the buffer to find its size; after that a single capacity may
    // be seen.
    if (at >= stream.size() / 4) sizes.insert(s.capacity());
  }
  EXPECT_EQ(sizes.size(), 1u) << "grown after the first quarter";
  EXPECT_LE(*sizes.rbegin(), 64 * 1024);
  // Large frames grow it; it stays while they keep coming, and is given
  // back as soon as it runs empty.
  const QByteArray large = frameOf(marked('L', 4 * 1024 * 1024), 2, 7);
  s.append(large + large + large);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(s.next(f), FrameSplitter::Status::Frame);
    if (!i) front = f.payload().data();
    // The three frames lie one behind the other where they were appended, so each starts one frame
    // length after the last: taking a frame moves no bytes.
    EXPECT_EQ(f.payload().data(), front + i * large.size()) << i;
  }
  f.clear();
  EXPECT_EQ(s.next(f), FrameSplitter::Status::NeedMore);
  // With no bytes left and no frame held, the large buffer is freed rather than kept for later.
  EXPECT_EQ(s.capacity(), 0);
  s.append(frameOf("small", 2, 7));
  ASSERT_EQ(s.next(f), FrameSplitter::Status::Frame);
  f.clear();
  EXPECT_EQ(s.next(f), FrameSplitter::Status::NeedMore);
  s.append(frameOf("small", 2, 7));
  // After giving back the large buffer, small frames must get a small one again, not one of the
  // earlier size.
  EXPECT_LE(s.capacity(), 64 * 1024);
}

TEST(FrameSplitter, ReadsStraightIntoItsWriteArea) {
  const Sample sample = sampleStream();
  for (quint32 seed = 1; seed <= 20; ++seed) {
    QRandomGenerator rng(seed);
    FrameSplitter s;
    FrameSplitter::Frame f;
    std::vector<ServerPacket> got;
    for (qsizetype at = 0; at < sample.stream.size();) {
      // Room asked for more than is then written, as a socket read may do.
      const qsizetype room = 1 + rng.bounded(30000);
      // Draws from 0 to room, so the write stays within the space asked for and may be empty,
      // which commit() has to accept.
      const qsizetype n = std::min<qsizetype>(sample.stream.size() - at, rng.bounded(room + 1));
      std::memcpy(s.appendSpace(room), sample.stream.constData() + at, std::size_t(n));
      // Just the n bytes written become part of the stream; the rest of the space asked for holds
      // nothing valid and must not be framed.
      s.commit(n);
      at += n;
      while (s.next(f) == FrameSplitter::Status::Frame) got.push_back(f.toPacket());
    }
    expectSameFrames(got, sample.frames, "write area");
  }
}
