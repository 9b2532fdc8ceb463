#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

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

// A JPEG as its headers lay it out up to its first scan, read as a decoder
// reads them: the bytes start with the start of image, and the walk stops
// at anything else than a marker where one must stand.
struct JpegLayout {
  struct Sampling {
    int h = 0;
    int v = 0;
  };
  int frame = 0;  // the frame header's marker code; 0 when the first scan was not reached
  qint64 width = 0;
  qint64 height = 0;
  QList<Sampling> sampling;  // each component's
  int firstScan = 0;         // the components the first scan holds
};
JpegLayout readJpegLayout(QByteArrayView bytes);

// The memory a decoder holds for the whole picture while it decodes it:
// none for one sequential scan of every component, which it decodes band
// by band, else every coefficient (two bytes a sample) of a progressive
// frame or of one in several scans. Unknown when the layout is.
std::optional<qint64> jpegWholeBufferBytes(const JpegLayout &layout);
