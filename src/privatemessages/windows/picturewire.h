#pragma once

#include "directconnect/receivednames.h"

#include <QFileInfo>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <optional>

// What the program and its picture decoder (tavemo-picturedecoder, beside
// the program) say over the decoder's standard input and output, one
// request and then its one answer, all numbers 32 bits in the machine's
// order:
//   request: format, length of the path, the path (the file system's bytes)
//   answer:  outcome, width, height, then for a picture shown its rows of
//            premultiplied ARGB32, width * height * 4 bytes
namespace picturewire {

enum class Format : std::uint32_t { Jpeg = 1, Png, Gif, Bmp };
enum class Outcome : std::uint32_t { Shown = 0, TooLarge, NoPicture, TooSlow };

// A line shows a picture 400 pixels wide when wider, else 400 high when
// higher; never taller than four of those, whatever its sides.
inline constexpr int kInlineEdge = 400;
inline constexpr int kTallestShown = 4 * kInlineEdge;
inline constexpr qint64 kMaxPicturePixels = 100'000'000;
inline constexpr std::uint32_t kMaxPathBytes = 64 * 1024;
inline constexpr int kAnswerHead = 3 * sizeof(std::uint32_t);

// The format the file's own name says, which is the only one it is read as.
inline std::optional<Format> formatOfName(const QString &path) {
  const QString extension = extensionOf(QFileInfo(path).fileName());
  if (extension == u"jpg" || extension == u"jpeg") return Format::Jpeg;
  if (extension == u"png") return Format::Png;
  if (extension == u"gif") return Format::Gif;
  if (extension == u"bmp") return Format::Bmp;
  return std::nullopt;
}

inline const char *qtFormat(Format format) {
  switch (format) {
    case Format::Jpeg: return "jpeg";
    case Format::Png: return "png";
    case Format::Gif: return "gif";
    case Format::Bmp: return "bmp";
  }
  return "";
}

inline QSize shownSize(const QSize &size) {
  QSize shown = size;
  if (size.width() > kInlineEdge)
    shown = QSize(kInlineEdge, std::max(1, int(qint64(size.height()) * kInlineEdge / size.width())));
  else if (size.height() > kInlineEdge)
    shown = QSize(std::max(1, int(qint64(size.width()) * kInlineEdge / size.height())), kInlineEdge);
  if (shown.height() > kTallestShown)
    shown = QSize(std::max(1, int(qint64(shown.width()) * kTallestShown / shown.height())), kTallestShown);
  return shown;
}

}  // namespace picturewire
