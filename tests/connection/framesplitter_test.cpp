#include "connection/framesplitter.h"
#include "connection/numcodec.h"

#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>
#include <vector>

namespace {

QByteArray frameOf(const QByteArray &payload, int type, int subtype) {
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
    ServerPacket p;
    for (;;) {
      const auto status = splitter.next(p);
      if (status == FrameSplitter::Status::Damaged) {
        damaged = true;
        return;
      }
      if (status == FrameSplitter::Status::NeedMore) return;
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
  for (quint32 seed = 1; seed <= 50; ++seed) {
    QRandomGenerator rng(seed);
    Reader r;
    for (qsizetype at = 0; at < s.stream.size();) {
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
  r.arrive(f.sliced(3, 8));
  EXPECT_TRUE(r.frames.empty());
  r.arrive(f.sliced(11));
  ASSERT_EQ(r.frames.size(), 1u);
  EXPECT_EQ(r.frames[0].payload, "hello world");
}

TEST(FrameSplitter, EmptyPayloadIsExactlyTheHeader) {
  Reader r;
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
    r.onFrame = [&](const ServerPacket &p) {
      if (p.payload == "A" && !nestedDone) {
        nestedDone = true;
        r.arrive(cs.nested);
      }
    };
    r.arrive(a);
    if (!cs.later.isEmpty()) r.arrive(cs.later);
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
    r.arrive(frameOf("after", 1, 1));
    EXPECT_TRUE(r.damaged) << c.name;
    r.splitter.reset();
    r.frames.clear();
    r.arrive(frameOf("fresh", 1, 1));
    ASSERT_EQ(r.frames.size(), 1u) << c.name;
  }
}

TEST(FrameSplitter, LengthAtTheBoundWaitsForItsBytes) {
  Reader r;
  QByteArray header = bytesOf({42, 20});
  header += EncodeNum4(frame::kMaxPayload).value;
  header += bytesOf({0, 2, 0, 7});
  r.arrive(header);
  EXPECT_FALSE(r.damaged);
  EXPECT_TRUE(r.frames.empty());
}

TEST(FrameSplitter, DiscardDropsBytesBeforeFraming) {
  FrameSplitter s;
  const QByteArray reply = "HTTP/1.0 200 OK\r\n\r\n";
  s.append(reply + frameOf("hi", 1, 3));
  EXPECT_EQ(s.pending().first(reply.size()), reply);
  s.discard(reply.size());
  ServerPacket p;
  ASSERT_EQ(s.next(p), FrameSplitter::Status::Frame);
  EXPECT_EQ(p.payload, "hi");
  EXPECT_EQ(s.next(p), FrameSplitter::Status::NeedMore);
}
