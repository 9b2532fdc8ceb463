/*
 * Checks that a stream of framed files reads the same however it is cut into pieces. frame()
 * builds whole frames, and Recorder, the parser's sink, turns callbacks into text events, finished
 * files and a count of skipped bytes, which the tests compare with what was fed. A good frame
 * reports opened, started, its data and then ended. Other tests feed broken frames, stray or
 * random bytes, and reset the parser from inside a callback.
 */
#include "directconnect/frameparser.h"
#include "directconnect/fileframe.h"

#include <QRandomGenerator>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The result of head() is dereferenced at once, so name and size must be ones it accepts. The tag
// becomes the second byte: 20 is the \x14 in the raw heads below.
QByteArray frame(const QString &name, const QByteArray &data, int tag = 20) {
  return *fileframe::head(name, data.size(), tag) + data + "</data>";
}

// Keeps what the parser reports, as text, and the files whole.
struct Recorder : FrameParser::Sink {
  QStringList events;
  QList<QByteArray> files;
  QByteArray current;
  qint64 skipped = 0;
  // Runs inside the parser's feed(), so a test can call back into the parser at that point.
  std::function<void()> onOpened;

  void frameOpened(qint64 length) override {
    events << QStringLiteral("opened %1").arg(length);
    if (onOpened) onOpened();
  }
  void frameStarted(const FrameParser::Header &h) override {
    events << QStringLiteral("started %1 %2").arg(QString::fromLatin1(h.name)).arg(h.dataLength);
    current.clear();
  }
  void frameData(QByteArrayView bytes) override { current += bytes; }
  void frameEnded(FrameParser::End end) override {
    // Indexed by the value of End, so the strings must stay in the order of its enumerators.
    static const char *names[] = {"complete", "bad header", "size mismatch", "bad trailer"};
    events << QStringLiteral("ended %1").arg(names[int(end)]);
    if (end == FrameParser::End::Complete) files << current;
    current.clear();
  }
  void bytesSkipped(qint64 count) override { skipped += count; }
};

// Steps by 7 modulo 256 (3, 10, 17 and so on), so 256 bytes hold each byte value once. A '*' (42)
// is followed by 49, never by 0x14, so the pattern cannot contain the start of a head.
QByteArray pattern(qsizetype n) {
  QByteArray b(n, Qt::Uninitialized);
  for (qsizetype i = 0; i < n; ++i) b[i] = char((i * 7 + 3) & 0xFF);
  return b;
}

}  // namespace

TEST(FileFrame, HeadAndHeaderAreExactBytes) {
  const QByteArray f = frame("a.txt", "x");
  // N = header (38) + 1 byte + trailer (7) = 46.
  EXPECT_EQ(f, QByteArray("*\x14\0\0\0\x2E<name>a.txt</name><size>1</size><data>x</data>", 52));
  EXPECT_EQ(fileframe::frameSize("a.txt", 1), f.size());
  // The largest file whose N still fits in 32 bits: a header of 47 bytes
  // with ten size digits, and the trailer.
  const qint64 largest = 0xFFFFFFFFLL - 47 - 7;
  EXPECT_TRUE(fileframe::head("a.txt", largest, 20));
  EXPECT_FALSE(fileframe::head("a.txt", largest + 1, 20));
}

TEST(FrameParser, AFrameSplitAtEveryByteReadsTheSame) {
  const QByteArray data = pattern(300);
  const QByteArray f = frame("photo.jpg", data);
  // Both ends are included, so one of the two feeds is empty at cut 0 and at f.size().
  for (qsizetype cut = 0; cut <= f.size(); ++cut) {
    FrameParser p;
    Recorder r;
    p.feed(QByteArrayView(f).first(cut), r);
    p.feed(QByteArrayView(f).sliced(cut), r);
    ASSERT_EQ(r.files.size(), 1) << "cut at " << cut;
    EXPECT_EQ(r.files[0], data) << "cut at " << cut;
    EXPECT_EQ(r.events,
              QStringList({QString("opened %1").arg(f.size()), "started photo.jpg 300", "ended complete"}));
    EXPECT_EQ(r.skipped, 0);
    EXPECT_EQ(p.frameLength(), 0);
  }
  // One byte at a time.
  FrameParser p;
  Recorder r;
  for (char c : f) {
    p.feed(QByteArrayView(&c, 1), r);
    // Once the file is complete the length is back to 0 while the events stay, so the two agree
    // only until then.
    if (r.files.isEmpty()) {
      EXPECT_EQ(p.frameLength() == 0, r.events.isEmpty());
    }
  }
  ASSERT_EQ(r.files.size(), 1);
  EXPECT_EQ(r.files[0], data);
}

TEST(FrameParser, SeveralFramesInOnePieceStayApart) {
  // File bytes that look like a head must not start a frame.
  const QByteArray tricky = frame("inner.txt", "nested");
  const QByteArray stream = frame("a.txt", "first") + frame("b.bin", tricky) + frame("c.txt", "third");
  FrameParser p;
  Recorder r;
  p.feed(stream, r);
  EXPECT_EQ(r.files, QList<QByteArray>({"first", tricky, "third"}));
  EXPECT_EQ(r.skipped, 0);

  // The same stream in random pieces.
  QRandomGenerator rng(7);
  for (int round = 0; round < 200; ++round) {
    FrameParser q;
    Recorder s;
    qsizetype at = 0;
    while (at < stream.size()) {
      // Pieces are 1 to 39 bytes and the shortest frame here has 56, so each frame spans at least
      // two pieces.
      const qsizetype n = std::min<qsizetype>(rng.bounded(1, 40), stream.size() - at);
      q.feed(QByteArrayView(stream).sliced(at, n), s);
      at += n;
    }
    ASSERT_EQ(s.files, QList<QByteArray>({"first", tricky, "third"})) << "round " << round;
  }
}

TEST(FrameParser, StrayBytesBeforeAFrameAreSkipped) {
  const struct {
    const char *what;
    QByteArray stray;
  } rows[] = {
      {"tail of an aborted frame", pattern(5000)},
      {"stars without a tag", QByteArray("****x*")},
      {"a head with the wrong tag", frame("a.txt", "zz", 21)},
      {"a head too short to hold a header", QByteArray("*\x14\0\0\0\x05<name>", 12)},
      {"a head without <name>", QByteArray("*\x14\0\0\0\x40<nome>", 12)},
      {"a cut head", QByteArray("*\x14\0\0")},
  };
  for (const auto &r : rows) {
    FrameParser p;
    Recorder rec;
    const QByteArray good = frame("ok.txt", "payload");
    p.feed(r.stray + good, rec);
    EXPECT_EQ(rec.files, QList<QByteArray>({"payload"})) << r.what;
    // The cut head is the hard row: its missing length bytes are filled by the '*' and \x14 of the
    // good frame, giving N = 0x2A14. With no <name> after that, the parser must look again from
    // inside the rejected head and count just 4 bytes.
    EXPECT_EQ(rec.skipped, r.stray.size()) << r.what;
  }
}

TEST(FrameParser, BrokenFramesAreSkippedWholeAndTheNextOneIsRead) {
  const QByteArray next = frame("next.txt", "next");
  // Puts a matching N before the body, high byte first, so the damage is inside the frame and its
  // end is still known. A body of 48 bytes gives 00 00 00 30.
  auto withLength = [](QByteArray body) {
    QByteArray f("*\x14", 2);
    const quint32 n = body.size();
    f += char(n >> 24);
    f += char(n >> 16);
    f += char(n >> 8);
    f += char(n);
    return f + body;
  };
  const struct {
    const char *what;
    QByteArray broken;
    const char *end;
  } rows[] = {
      {"no closing name", withLength("<name>a.txt<size>3</size><data>abc</data>" + QByteArray(10, 'x')),
       "ended bad header"},
      {"no size", withLength("<name>a.txt</name></size><data>abc</data>"), "ended bad header"},
      {"size not digits", withLength("<name>a.txt</name><size>-3</size><data>abc</data>"),
       "ended bad header"},
      {"size disagrees", withLength("<name>a.txt</name><size>4</size><data>abc</data>"),
       "ended size mismatch"},
      {"wrong trailer", withLength("<name>a.txt</name><size>3</size><data>abc</dat!>"), "ended bad trailer"},
      {"header longer than any header",
       withLength("<name>" + QByteArray(2000, 'n') + "</name><size>1</size><data>x</data>"),
       "ended bad header"},
  };
  for (const auto &r : rows) {
    FrameParser p;
    Recorder rec;
    p.feed(r.broken + next, rec);
    EXPECT_TRUE(rec.events.contains(r.end)) << r.what << ": " << rec.events.join(", ").toStdString();
    EXPECT_EQ(rec.files, QList<QByteArray>({"next"})) << r.what;
    // The bytes of a broken frame belong to a frame, so they do not count as stray.
    EXPECT_EQ(rec.skipped, 0) << r.what;
  }
}

TEST(FrameParser, AnEmptyFileIsAFrameWithoutData) {
  FrameParser p;
  Recorder r;
  p.feed(frame("e.txt", ""), r);
  EXPECT_EQ(r.events.mid(1), QStringList({"started e.txt 0", "ended complete"}));
}

TEST(FrameParser, ASinkMayResetInTheMiddleOfAPiece) {
  FrameParser p;
  Recorder r;
  r.onOpened = [&] { p.reset(); };
  p.feed(frame("big.bin", pattern(100)) + frame("a.txt", "x"), r);
  // The rest of the piece went with the reset; nothing was handed on.
  EXPECT_EQ(r.events.size(), 1);
  EXPECT_TRUE(r.files.isEmpty());
  // Without this the next frame would be reset at its opening too.
  r.onOpened = nullptr;
  p.feed(frame("a.txt", "x"), r);
  EXPECT_EQ(r.files, QList<QByteArray>({"x"}));
}

TEST(FrameParser, AnnouncesTheWholeLengthBeforeReadingTheHeader) {
  // The receiver bounds the frame on this number before anything is kept.
  FrameParser p;
  Recorder r;
  QByteArray head("*\x14\xFF\xFF\xFF\xF0<name>", 12);
  p.feed(head, r);
  // The 6 added bytes are the '*', the tag and N itself. N has its top bit set, so a signed 32-bit
  // reading would give -16 instead of 4294967280.
  EXPECT_EQ(r.events, QStringList({QString("opened %1").arg(0xFFFFFFF0LL + 6)}));
  EXPECT_EQ(p.frameLength(), 0xFFFFFFF0LL + 6);
}

TEST(FrameParser, RandomBytesNeverBreakIt) {
  QRandomGenerator rng(11);
  for (int round = 0; round < 300; ++round) {
    QByteArray junk(rng.bounded(1, 3000), Qt::Uninitialized);
    for (auto &c : junk) c = char(rng.bounded(256));
    // Sprinkle heads so some frames open.
    for (int i = 0; i < 5; ++i) {
      const qsizetype at = rng.bounded(junk.size());
      // Replacing 0 bytes inserts, so junk grows by 12 each time. N is 0x30, which makes a frame
      // of 54 bytes in all.
      junk.replace(at, 0, QByteArray("*\x14\0\0\0\x30<name>", 12));
    }
    FrameParser p;
    Recorder r;
    qsizetype at = 0;
    while (at < junk.size()) {
      const qsizetype n = std::min<qsizetype>(rng.bounded(1, 200), junk.size() - at);
      p.feed(QByteArrayView(junk).sliced(at, n), r);
      at += n;
    }
    EXPECT_LE(p.frameReceived(), p.frameLength());
    // A good frame after the junk still arrives, unless the junk left a
    // frame open that swallows it.
    if (p.frameLength() == 0) {
      p.feed(frame("z.txt", "zz"), r);
      // value() gives an empty array when no file arrived, so the check fails instead of indexing
      // out of range.
      EXPECT_EQ(r.files.value(r.files.size() - 1), "zz") << round;
    }
  }
}
