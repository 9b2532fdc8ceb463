#include "directconnect/imageprobe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

void be16(QByteArray &b, int v) {
  b += char((v >> 8) & 0xFF);
  b += char(v & 0xFF);
}
void be32(QByteArray &b, qint64 v) {
  be16(b, int((v >> 16) & 0xFFFF));
  be16(b, int(v & 0xFFFF));
}
void le16(QByteArray &b, int v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}
void le32(QByteArray &b, qint64 v) {
  le16(b, int(v & 0xFFFF));
  le16(b, int((v >> 16) & 0xFFFF));
}

QByteArray png(qint64 w, qint64 h) {
  QByteArray b("\x89PNG\r\n\x1a\n", 8);
  be32(b, 13);
  b += "IHDR";
  be32(b, w);
  be32(b, h);
  b += QByteArray("\x08\x02\x00\x00\x00", 5);
  b += QByteArray(4, '\0');  // CRC, not read
  b += QByteArray(12, '\0');
  return b;
}

QByteArray gif(int w, int h) {
  QByteArray b("GIF89a");
  le16(b, w);
  le16(b, h);
  b += QByteArray(20, '\0');
  return b;
}

QByteArray bmp(qint64 w, qint64 h) {
  QByteArray b("BM");
  le32(b, 54);
  le32(b, 0);
  le32(b, 54);
  le32(b, 40);
  le32(b, w);
  le32(b, h);
  le16(b, 1);
  le16(b, 24);
  b += QByteArray(24, '\0');
  return b;
}

QByteArray segment(int marker, int length) {
  QByteArray b;
  b += char(0xFF);
  b += char(marker);
  be16(b, length);
  b += QByteArray(length - 2, 'x');
  return b;
}

// A JPEG of the given size: start of image, JFIF, the extra segments, the
// frame header with `sof`, a scan and the end.
QByteArray jpeg(int w, int h, int sof = 0xC0, const QList<int> &extraSegments = {}) {
  QByteArray b("\xFF\xD8", 2);
  b += segment(0xE0, 16);
  for (int length : extraSegments) b += segment(0xE1, length);
  b += segment(0xDB, 67);
  b += char(0xFF);
  b += char(sof);
  be16(b, 17);
  b += char(8);
  be16(b, h);
  be16(b, w);
  b += char(3);
  b += QByteArray(9, '\1');
  b += segment(0xDA, 12);
  b += QByteArray(64, '\x55');
  b += QByteArray("\xFF\xD9", 2);
  return b;
}

QByteArray bytes(std::initializer_list<int> codes) {
  QByteArray b;
  for (int c : codes) b += char(c);
  return b;
}

QByteArray marker(int code) {
  return bytes({0xFF, code});
}

// A frame header: `factors` holds each component's sampling (h << 4 | v).
QByteArray frame(int code, int w, int h, const QList<int> &factors) {
  QByteArray b = marker(code);
  be16(b, 8 + 3 * int(factors.size()));
  b += char(8);
  be16(b, h);
  be16(b, w);
  b += char(factors.size());
  for (int i = 0; i < factors.size(); ++i) b += bytes({i + 1, factors[i], 0});
  return b;
}

// A scan header of the first `components`, and a little of its data.
QByteArray scan(int components) {
  QByteArray b = marker(0xDA);
  be16(b, 6 + 2 * components);
  b += char(components);
  for (int i = 0; i < components; ++i) b += bytes({i + 1, 0});
  b += QByteArray("\x00\x3F\x00", 3);
  b += QByteArray(64, '\x55');
  return b + marker(0xD9);
}

// A comment of `length` (its two length bytes included) that ends with `tail`.
QByteArray comment(int length, const QByteArray &tail) {
  QByteArray b = marker(0xFE);
  be16(b, length);
  b += QByteArray(length - 2 - tail.size(), 'c');
  return b + tail;
}

const QByteArray kSoi = marker(0xD8);
const QList<int> k420 = {0x22, 0x11, 0x11};
const QList<int> k444 = {0x11, 0x11, 0x11};

// Coefficient bytes of a frame whose components are each `factors` of the
// largest, in 8 x 8 blocks, rounded up to whole groups of blocks as the
// decoder lays them out.
qint64 coefficients(qint64 w, qint64 h, const QList<int> &factors) {
  int hMax = 1, vMax = 1;
  for (int f : factors) hMax = std::max(hMax, f >> 4), vMax = std::max(vMax, f & 15);
  qint64 blocks = 0;
  for (int f : factors) {
    const qint64 hs = f >> 4, vs = f & 15;
    const qint64 across = (w * hs + hMax * 8 - 1) / (hMax * 8), down = (h * vs + vMax * 8 - 1) / (vMax * 8);
    blocks += (across + hs - 1) / hs * hs * ((down + vs - 1) / vs * vs);
  }
  return blocks * 64 * 2;
}

}  // namespace

TEST(ImageProbe, ReadsTheSizeFromEachKindOfHeader) {
  const struct {
    const char *what;
    QByteArray bytes;
    ImageInfo info;
  } rows[] = {
      {"png", png(800, 600), {800, 600}},
      {"png wider than 16 bits", png(40000, 3), {40000, 3}},
      {"png wider than 65535", png(70000, 70001), {70000, 70001}},
      {"gif", gif(16, 16), {16, 16}},
      {"gif wider than 32767", gif(40000, 2), {40000, 2}},
      {"bmp bottom-up", bmp(640, 480), {640, 480}},
      {"bmp top-down", bmp(640, -480), {640, 480}},
      {"bmp wider than 65535", bmp(70000, 2), {70000, 2}},
      {"jpeg baseline", jpeg(1024, 768), {1024, 768}},
      {"jpeg with exif first", jpeg(1024, 768, 0xC0, {5000}), {1024, 768}},
      {"jpeg with a segment of 40000 bytes first", jpeg(300, 200, 0xC0, {40000}), {300, 200}},
      {"jpeg with two long segments first", jpeg(300, 200, 0xC0, {65535, 65535}), {300, 200}},
      {"jpeg extended", jpeg(10, 20, 0xC1), {10, 20}},
      {"jpeg progressive", jpeg(640, 480, 0xC2), {640, 480}},
      {"jpeg lossless", jpeg(8, 9, 0xC3), {8, 9}},
      {"jpeg 65535 wide", jpeg(65535, 1), {65535, 1}},
      {"jpeg arithmetic coded", jpeg(640, 480, 0xC9), {0, 0}},
      {"jpeg after stray bytes", QByteArray("junk") + jpeg(33, 44), {33, 44}},
      {"text", QByteArray("just a text file, nothing more to see"), {0, 0}},
      {"empty", QByteArray(), {0, 0}},
      {"nine bytes", QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\x01\x02", 9), {0, 0}},
      {"png cut before its height", png(800, 600).left(20), {800, 0}},
      {"png cut before its width", png(800, 600).left(18), {0, 0}},
      {"gif cut short", gif(16, 16).left(7), {0, 0}},
  };
  for (const auto &r : rows) {
    const ImageInfo got = probeImage(r.bytes);
    EXPECT_EQ(got, r.info) << r.what << ": " << got.width << " x " << got.height;
  }
}

TEST(ImageProbe, AJpegFrameHeaderInItsLastTenBytesIsNotFound) {
  QByteArray b("\xFF\xD8", 2);
  b += segment(0xE0, 16);
  b += QByteArray("\xFF\xC0\x00\x11\x08\x01\x00\x02\x00", 9);  // ends the file
  EXPECT_EQ(probeImage(b), ImageInfo{});
  b += QByteArray(10, '\0');
  EXPECT_EQ(probeImage(b), (ImageInfo{512, 256}));
}

TEST(ImageProbe, ReadsOnlyABoundedPrefixOfTheFile) {
  QTemporaryDir dir;
  // Enough long segments to push the frame header past the probe's limit.
  QList<int> segments;
  for (qsizetype total = 0; total < kProbeLimit; total += 65537) segments.append(65535);
  const QByteArray far = jpeg(640, 480, 0xC0, segments);
  const QByteArray near = jpeg(640, 480);
  ASSERT_EQ(probeImage(far), (ImageInfo{640, 480}));

  const struct {
    const char *name;
    const QByteArray &bytes;
    ImageInfo info;
  } rows[] = {{"near.jpg", near, {640, 480}}, {"far.jpg", far, {0, 0}}};
  for (const auto &r : rows) {
    QFile f(dir.filePath(r.name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(r.bytes);
    f.close();
    EXPECT_EQ(ReadImageInfo(f.fileName()), r.info) << r.name;
  }
  EXPECT_EQ(ReadImageInfo(dir.filePath("missing.png")), ImageInfo{});
}

// The memory a decoder holds for the whole picture, read from the headers
// as a decoder walks them: stand-alone markers (TEM, RST0-7) carry no
// length, fill bytes may stand before any marker, and a comment's bytes
// are never taken for a marker. The crafted forms that once passed for
// sequential pictures are read for what they are.
TEST(ImageProbe, AJpegsWholeBufferIsReadAsTheDecoderReadsItsHeaders) {
  const qint64 bigProgressive = coefficients(7000, 5700, k420);
  const auto unknown = std::optional<qint64>();
  const struct {
    const char *what;
    QByteArray bytes;
    std::optional<qint64> whole;
    ImageInfo info;  // what a line is sized by
  } rows[] = {
      {"baseline, one scan of all",
       kSoi + segment(0xE0, 16) + frame(0xC0, 7000, 5700, k420) + scan(3),
       0,
       {7000, 5700}},
      {"extended, one scan of all", kSoi + frame(0xC1, 640, 480, k444) + scan(3), 0, {640, 480}},
      {"progressive", kSoi + frame(0xC2, 7000, 5700, k420) + scan(1), bigProgressive, {7000, 5700}},
      {"progressive 4:4:4",
       kSoi + frame(0xC2, 4000, 3000, k444) + scan(3),
       coefficients(4000, 3000, k444),
       {4000, 3000}},
      {"arithmetic progressive",
       kSoi + frame(0xCA, 640, 480, k420) + scan(1),
       coefficients(640, 480, k420),
       {0, 0}},
      {"baseline, a scan of one component first",
       kSoi + frame(0xC0, 7000, 5700, k444) + scan(1),
       coefficients(7000, 5700, k444),
       {7000, 5700}},
      {"grey progressive", kSoi + frame(0xC2, 333, 222, {0x11}) + scan(1), 42 * 28 * 128, {333, 222}},
      // TEM has no length: read as one, the two bytes after it send the
      // walk far into the comment, whose last bytes look like a frame.
      {"progressive, TEM after SOI, a comment ending FF C0",
       kSoi + marker(0x01) + comment(65535, marker(0xC0)) + frame(0xC2, 7000, 5700, k420) + scan(1),
       bigProgressive,
       {7000, 5700}},
      {"progressive, RST0 and RST7 before a comment ending FF C0",
       kSoi + marker(0xD0) + marker(0xD7) + comment(65535, marker(0xC0)) + frame(0xC2, 7000, 5700, k420) +
           scan(1),
       bigProgressive,
       {7000, 5700}},
      {"progressive, fill bytes before every marker",
       kSoi + QByteArray(3, char(0xFF)) + segment(0xE0, 16) + QByteArray(1, char(0xFF)) + marker(0x01) +
           QByteArray(5, char(0xFF)) + frame(0xC2, 7000, 5700, k420) + QByteArray(2, char(0xFF)) + scan(1),
       bigProgressive,
       {7000, 5700}},
      {"a comment holding a baseline frame header",
       kSoi + comment(40, frame(0xC0, 16, 16, k444)) + frame(0xC2, 7000, 5700, k420) + scan(1),
       bigProgressive,
       {7000, 5700}},
      // Anything the walk cannot read is unknown: the decode bound then
      // counts the most a picture of its size can hold.
      {"stray bytes between segments",
       kSoi + segment(0xE0, 16) + "xx" + frame(0xC0, 640, 480, k420) + scan(3),
       unknown,
       {0, 0}},
      {"FF 00 where a marker stands",
       kSoi + QByteArray("\xFF\x00", 2) + frame(0xC0, 64, 48, k420) + scan(3),
       unknown,
       {0, 0}},
      {"two frame headers",
       kSoi + frame(0xC0, 64, 48, k420) + frame(0xC2, 7000, 5700, k420) + scan(3),
       unknown,
       {64, 48}},
      {"no scan", kSoi + frame(0xC0, 64, 48, k420) + marker(0xD9), unknown, {64, 48}},
      {"a scan before any frame", kSoi + scan(3) + frame(0xC0, 64, 48, k420), unknown, {0, 0}},
      {"a sampling factor of 0",
       kSoi + frame(0xC2, 640, 480, {0x02, 0x11, 0x11}) + scan(1),
       unknown,
       {640, 480}},
      {"a length shorter than itself",
       kSoi + QByteArray("\xFF\xE0\x00\x01", 4) + frame(0xC0, 64, 48, k420) + scan(3),
       unknown,
       {0, 0}},
      {"cut inside the frame header", (kSoi + frame(0xC2, 640, 480, k420)).left(14), unknown, {640, 480}},
      {"no start of image first",
       QByteArray("junk") + kSoi + frame(0xC2, 640, 480, k420) + scan(1),
       unknown,
       {640, 480}},
  };
  for (const auto &r : rows) {
    const std::optional<qint64> whole = jpegWholeBufferBytes(readJpegLayout(r.bytes));
    EXPECT_EQ(whole, r.whole) << r.what << ": " << whole.value_or(-1);
    const ImageInfo info = probeImage(r.bytes);
    EXPECT_EQ(info, r.info) << r.what << ": " << info.width << " x " << info.height;
  }
  // What the bound is about: the crafted progressive forms need far more
  // than a decode may take.
  EXPECT_GT(bigProgressive, 100 * 1024 * 1024);
}
