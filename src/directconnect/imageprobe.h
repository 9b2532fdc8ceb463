#pragma once

#include <QByteArrayView>
#include <QString>

// The pixel size of a PNG, GIF, BMP or JPEG file, read from its header
// without decoding the picture. 0 x 0 for anything else, for a file that
// is too short or cannot be read.
struct ImageInfo {
  qint64 width = 0;
  qint64 height = 0;

  friend bool operator==(const ImageInfo &, const ImageInfo &) = default;
};

// Reads at most kProbeLimit bytes of the file, whatever its size.
ImageInfo ReadImageInfo(const QString &path);
inline constexpr qsizetype kProbeLimit = 1024 * 1024;

// The same on the first bytes of a file (all of it when it is shorter). A
// JPEG frame header that lies beyond them is not found.
ImageInfo probeImage(QByteArrayView bytes);

// Whether the bytes are a JPEG whose frame is sequential (baseline or
// extended), which a decoder brings straight to a reduced size; false for a
// progressive or lossless one, anything else, or a frame header beyond the
// bytes.
bool isSequentialJpeg(QByteArrayView bytes);
