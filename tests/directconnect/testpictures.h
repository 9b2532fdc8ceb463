#pragma once

// Generated pictures, the djpeg decoder as an outside judge, and PSNR.

#include "directconnect/cimage.h"

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <vector>

namespace testpictures {

using Painter = std::function<quint32(int x, int y, int w, int h)>;

// A 24-bit picture whose pixel (x, y) is paint(x, y, w, h) as 0xRRGGBB.
inline std::unique_ptr<cImage> make(int w, int h, const Painter &paint) {
  auto image = std::make_unique<cImage>();
  if (!image->Create(w, h, 24)) return image;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->setPixelValue(x, y, paint(x, y, w, h) & 0xFFFFFF);
  return image;
}

inline quint32 rgb(int r, int g, int b) {
  auto c = [](int v) { return quint32(std::clamp(v, 0, 255)); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

// Smooth colour gradients.
inline quint32 smooth(int x, int y, int w, int h) {
  const double u = w > 1 ? double(x) / (w - 1) : 0.5, v = h > 1 ? double(y) / (h - 1) : 0.5;
  return rgb(int(40 + 180 * u), int(200 - 150 * v), int(60 + 120 * std::sin(3.0 * (u + v))));
}

// Something like a desktop: flat panels, a title bar gradient, thin borders
// and dense dark strokes like text.
inline quint32 screen(int x, int y, int w, int h) {
  const int cell = 97;
  const int wx = x % cell, wy = y % (cell - 20);
  if (wy < 12) return rgb(20 + wx, 70 + wx / 2, 160);  // title bar
  if (wx == 0 || wy == 12) return rgb(90, 90, 90);     // border
  const int line = (wy - 16) / 9, ly = (wy - 16) % 9;
  const quint32 hash = quint32((x / 5) * 2654435761u ^ (line * 40503u) ^ (y / cell) * 97u);
  if (wy >= 16 && ly < 7 && wx > 4 && wx < cell - 6 && (hash >> 7) % 3 != 0 && ((x * 7 + ly * 3) % 5) < 2)
    return rgb(15, 15, 25);                                                           // text strokes
  if (((x / cell) + (y / cell)) % 3 == 1) return rgb(235, 240, 250);                  // white window
  return rgb(200 + (x * 40) / std::max(w, 1), 180, 120 + (y * 60) / std::max(h, 1));  // desktop
}

struct Decoded {
  bool ran = false;  // djpeg could be run
  int exitCode = -1;
  QByteArray errors;  // what djpeg printed besides the picture
  int width = 0, height = 0, channels = 0;
  std::vector<quint8> samples;  // rows top-down, channels interleaved
};

inline bool djpegAvailable() {
  return !QStandardPaths::findExecutable("djpeg").isEmpty();
}

// Decodes JPEG bytes with djpeg into PPM or PGM.
inline Decoded djpeg(const QByteArray &jpeg) {
  Decoded d;
  QProcess p;
  p.start("djpeg", {"-pnm"});
  if (!p.waitForStarted(10000)) return d;
  d.ran = true;
  p.write(jpeg);
  p.closeWriteChannel();
  p.waitForFinished(60000);
  d.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  d.errors = p.readAllStandardError();
  const QByteArray pnm = p.readAllStandardOutput();
  // "P6\n<w> <h>\n255\n" then the samples.
  QList<QByteArray> fields;
  qsizetype at = 0;
  while (fields.size() < 4 && at < pnm.size()) {
    while (at < pnm.size() && std::isspace(uchar(pnm[at]))) ++at;
    const qsizetype start = at;
    while (at < pnm.size() && !std::isspace(uchar(pnm[at]))) ++at;
    fields.append(pnm.mid(start, at - start));
  }
  if (fields.size() < 4 || (fields[0] != "P6" && fields[0] != "P5")) return d;
  ++at;
  d.channels = fields[0] == "P6" ? 3 : 1;
  d.width = fields[1].toInt();
  d.height = fields[2].toInt();
  const qsizetype n = qsizetype(d.width) * d.height * d.channels;
  if (pnm.size() - at < n) return d;
  d.samples.assign(pnm.begin() + at, pnm.begin() + at + n);
  return d;
}

// PSNR in dB of the decoded picture against the source (its grey values
// for a one-channel decode); 99 for identical samples.
inline double psnr(const cImage &source, const Decoded &d) {
  if (d.width != source.Width() || d.height != source.Height() || d.samples.empty()) return 0;
  double sum = 0;
  qint64 n = 0;
  for (int y = 0; y < d.height; ++y) {
    for (int x = 0; x < d.width; ++x) {
      const quint32 c = source.pixelColor(x, y);
      const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
      const quint8 *s = &d.samples[(size_t(y) * d.width + x) * d.channels];
      if (d.channels == 3) {
        sum += double(r - s[0]) * (r - s[0]) + double(g - s[1]) * (g - s[1]) + double(b - s[2]) * (b - s[2]);
        n += 3;
      } else {
        const double grey = 0.299 * r + 0.587 * g + 0.114 * b;
        sum += (grey - s[0]) * (grey - s[0]);
        n += 1;
      }
    }
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

}  // namespace testpictures
