#include "directconnect/imageprobe.h"

#include "foundation/utilities.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

#include <unistd.h>

namespace {

class Bytes {
 public:
  explicit Bytes(QByteArrayView b) : m_b(b) {}
  qsizetype size() const { return m_b.size(); }
  int at(qsizetype i) const { return static_cast<unsigned char>(m_b[i]); }
  bool has(qsizetype from, qsizetype count) const { return from >= 0 && from + count <= m_b.size(); }

  std::optional<qint64> be16(qsizetype i) const {
    if (!has(i, 2)) return std::nullopt;
    return at(i) * 256 + at(i + 1);
  }
  std::optional<qint64> le16(qsizetype i) const {
    if (!has(i, 2)) return std::nullopt;
    return at(i) + at(i + 1) * 256;
  }
  std::optional<qint64> be32(qsizetype i) const {
    if (!has(i, 4)) return std::nullopt;
    return (qint64(at(i)) << 24) | (at(i + 1) << 16) | (at(i + 2) << 8) | at(i + 3);
  }
  // Signed, as BMP stores them.
  std::optional<qint64> le32s(qsizetype i) const {
    if (!has(i, 4)) return std::nullopt;
    const quint32 u =
        quint32(at(i)) | (quint32(at(i + 1)) << 8) | (quint32(at(i + 2)) << 16) | (quint32(at(i + 3)) << 24);
    return static_cast<qint32>(u);
  }
  bool startsWith(std::initializer_list<int> codes) const {
    qsizetype i = 0;
    for (int c : codes) {
      if (i >= size() || at(i) != c) return false;
      ++i;
    }
    return true;
  }

 private:
  QByteArrayView m_b;
};

// A size field the file is too short for reads as 0, and so does every
// field after it.
ImageInfo pair(std::optional<qint64> w, std::optional<qint64> h) {
  ImageInfo info;
  if (!w) return info;
  info.width = *w;
  if (h) info.height = *h;
  return info;
}

qint64 magnitude(qint64 v) {
  return v < 0 ? -v : v;
}

// Calls `visit(code, at)` for each marker from the start of image at `soi`
// on, `at` where its code stands, as the standard lays a JPEG out: a marker
// is FF and a code other than 00 or FF, any number of FF fill bytes may come
// before it, TEM and RST0-7 stand alone, every other marker is followed by a
// length that counts itself. Stops when `visit` says so, at the first scan,
// at the end of the picture, at anything that is not a marker where one must
// stand, and at the end of the bytes.
template <typename Visit>
void walkJpeg(const Bytes &b, qsizetype soi, Visit visit) {
  qsizetype p = soi + 2;
  for (;;) {
    if (!b.has(p, 2) || b.at(p) != 0xFF) return;
    while (b.has(p + 1, 1) && b.at(p + 1) == 0xFF) ++p;
    if (!b.has(p + 1, 1)) return;
    const qsizetype at = p + 1;
    const int code = b.at(at);
    if (code == 0x00 || !visit(code, at)) return;
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {
      p = at + 1;
      continue;
    }
    if (code == 0xD8 || code == 0xD9 || code == 0xDA) return;
    const auto length = b.be16(at + 1);
    if (!length || *length < 2) return;
    p = at + 1 + *length;
  }
}

// Every start-of-frame code: C4 (tables), C8 (reserved) and CC (arithmetic
// conditioning) are no frames.
bool isFrameCode(int code) {
  return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
}

bool isProgressiveFrame(int code) {
  return code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
}

ImageInfo jpeg(const Bytes &b) {
  // Bytes before the start of image are passed over.
  const qsizetype limit = b.size() - 10;
  qsizetype soi = 0;
  while (soi < limit && !(b.at(soi) == 0xFF && b.at(soi + 1) == 0xD8 && b.at(soi + 2) == 0xFF)) ++soi;
  if (soi >= limit) return {};
  ImageInfo info;
  walkJpeg(b, soi, [&](int code, qsizetype at) {
    if (!(code >= 0xC0 && code <= 0xC3)) return true;
    // A frame header in the last ten bytes is not taken.
    if (at - 1 < limit) info = {*b.be16(at + 6), *b.be16(at + 4)};
    return false;
  });
  return info;
}

}  // namespace

JpegLayout readJpegLayout(QByteArrayView bytes) {
  const Bytes b(bytes);
  JpegLayout layout;
  if (!b.startsWith({0xFF, 0xD8})) return layout;
  JpegLayout read;
  walkJpeg(b, 0, [&](int code, qsizetype at) {
    if (isFrameCode(code)) {
      // A second frame header is refused by the decoder.
      if (read.frame != 0) return false;
      const auto count = b.has(at + 8, 1) ? std::optional<int>(b.at(at + 8)) : std::nullopt;
      if (!count || *count == 0 || !b.has(at + 9, *count * 3)) return false;
      read.frame = code;
      read.height = *b.be16(at + 4);
      read.width = *b.be16(at + 6);
      for (int i = 0; i < *count; ++i) {
        const int factors = b.at(at + 10 + i * 3);
        read.sampling.append({factors >> 4, factors & 0x0F});
      }
      return true;
    }
    if (code != 0xDA) return true;
    if (read.frame != 0 && b.has(at + 3, 1)) {
      read.firstScan = b.at(at + 3);
      layout = read;
    }
    return false;
  });
  return layout;
}

std::optional<qint64> jpegWholeBufferBytes(const JpegLayout &layout) {
  if (layout.frame == 0 || layout.firstScan == 0) return std::nullopt;
  int hMax = 0, vMax = 0;
  for (const JpegLayout::Sampling &s : layout.sampling) {
    if (s.h < 1 || s.h > 4 || s.v < 1 || s.v > 4) return std::nullopt;
    hMax = std::max(hMax, s.h);
    vMax = std::max(vMax, s.v);
  }
  // One scan of every component is decoded band by band.
  if (!isProgressiveFrame(layout.frame) && layout.firstScan >= layout.sampling.size()) return 0;
  const auto roundUp = [](qint64 n, qint64 d) { return (n + d - 1) / d; };
  qint64 blocks = 0;
  for (const JpegLayout::Sampling &s : layout.sampling) {
    const qint64 across = roundUp(layout.width * s.h, hMax * 8);
    const qint64 down = roundUp(layout.height * s.v, vMax * 8);
    blocks += roundUp(across, s.h) * s.h * roundUp(down, s.v) * s.v;
  }
  // 64 coefficients of two bytes a block.
  return blocks * 128;
}

ImageInfo probeImage(QByteArrayView bytes) {
  const Bytes b(bytes);
  if (b.startsWith({137, 'P', 'N'})) return pair(b.be32(16), b.be32(20));
  if (b.startsWith({'G', 'I', 'F'})) return pair(b.le16(6), b.le16(8));
  if (b.startsWith({'B', 'M'})) {
    // A top-down bitmap stores its height negative; the picture is as tall.
    const auto w = b.le32s(18);
    const auto h = b.le32s(22);
    return pair(w ? std::optional(magnitude(*w)) : std::nullopt,
                h ? std::optional(magnitude(*h)) : std::nullopt);
  }
  return jpeg(b);
}

ImageInfo ReadImageInfo(const QString &path) {
  // A pipe or a device in the file's place is never opened.
  const int fd = OpenRegularFile(path, std::numeric_limits<qint64>::max());
  if (fd < 0) return {};
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {};
  }
  return probeImage(file.read(kProbeLimit));
}
