#include "directconnect/imageprobe.h"

#include "foundation/utilities.h"

#include <QFile>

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

// A JPEG's start-of-frame marker (baseline, extended, progressive or
// lossless) and where its code stands; code 0 where none is found.
struct JpegFrame {
  int code = 0;
  qsizetype at = 0;
};

JpegFrame jpegFrame(const Bytes &b) {
  const qsizetype limit = b.size() - 10;
  qsizetype pos = 0;
  while (pos < limit && !(b.at(pos) == 0xFF && b.at(pos + 1) == 0xD8 && b.at(pos + 2) == 0xFF)) ++pos;
  qsizetype p = pos + 2;
  if (p >= limit) return {};
  for (;;) {
    // Step to a 0xFF that is followed by a marker code.
    while (b.at(p + 1) == 0xFF || b.at(p) != 0xFF) {
      if (++p >= limit) return {};
    }
    const qsizetype q = p + 1;
    const int code = b.at(q);
    if (code >= 0xC0 && code <= 0xC3) return {code, q};
    p = q + *b.be16(q + 1);  // the length counts itself and the segment's data
    if (p >= limit) return {};
  }
}

ImageInfo jpeg(const Bytes &b) {
  const JpegFrame frame = jpegFrame(b);
  if (frame.code == 0) return {};
  return {*b.be16(frame.at + 6), *b.be16(frame.at + 4)};
}

}  // namespace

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

bool isSequentialJpeg(QByteArrayView bytes) {
  const int code = jpegFrame(Bytes(bytes)).code;
  return code == 0xC0 || code == 0xC1;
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
