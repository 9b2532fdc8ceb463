#include "directconnect/imageprobe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
