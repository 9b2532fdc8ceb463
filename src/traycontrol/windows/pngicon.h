#pragma once

// Tray pictures read as PNG and nothing else: left to find the format
// itself, Qt loads every image format library there is to ask each whether
// it can read it. Header-only, for the tray library and the program alike.

#include <QFile>
#include <QIODevice>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

// A null icon when the bytes are not a PNG picture.
inline QIcon pngIcon(QIODevice *device) {
  QImageReader reader(device, "PNG");
  reader.setAutoDetectImageFormat(false);
  const QImage image = reader.read();
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

inline QIcon pngIcon(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? pngIcon(&file) : QIcon();
}
