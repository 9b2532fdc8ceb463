#include "directconnect/windows/imagebridge.h"

#include "directconnect/cimage.h"

#include <cstring>

bool CopyStdPicture(cImage &image, const QImage &picture, int &bitCount) {
  PictureView view;
  QImage converted;
  const QImage *source = &picture;
  using L = PictureView::Layout;
  switch (picture.format()) {
    case QImage::Format_Mono:
      view.layout = L::Mono;
      break;
    case QImage::Format_MonoLSB:
      view.layout = L::MonoLsb;
      break;
    case QImage::Format_Indexed8:
      view.layout = L::Indexed8;
      break;
    case QImage::Format_RGB16:
      view.layout = L::Rgb565;
      break;
    case QImage::Format_RGB888:
      view.layout = L::Rgb888;
      break;
    case QImage::Format_BGR888:
      view.layout = L::Bgr888;
      break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
      view.layout = L::Xrgb32;
      break;
    default:
      // Other layouts are read as palette pictures or as 32-bit ones, which
      // keeps every colour and leads to the same depth.
      if (picture.isNull()) break;
      if (picture.depth() <= 8) {
        converted = picture.convertToFormat(QImage::Format_Indexed8);
        view.layout = L::Indexed8;
      } else {
        converted = picture.convertToFormat(QImage::Format_RGB32);
        view.layout = L::Xrgb32;
      }
      source = &converted;
  }
  view.width = source->width();
  view.height = source->height();
  view.bits = source->constBits();
  view.bytesPerLine = source->bytesPerLine();
  view.colorTable = source->colorTable();
  return image.CopyStdPicture(view, bitCount);
}

QImage ToQImage(const cImage &image) {
  if (!image.hDC()) return QImage();
  const int w = image.Width(), h = image.Height();
  if (image.BitCount() == 24) {
    QImage out(w, h, QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) std::memcpy(out.scanLine(y), image.scanLine(y), size_t(w) * 3);
    return out;
  }
  QImage out(w, h, QImage::Format_Indexed8);
  QList<QRgb> colours;
  for (int i = 0; i < image.colorCount(); ++i) {
    RgbQuad q;
    image.GetColorTable(i, 1, &q);
    colours.append(qRgb(q.red, q.green, q.blue));
  }
  out.setColorTable(colours);
  for (int y = 0; y < h; ++y) {
    uchar *row = out.scanLine(y);
    for (int x = 0; x < w; ++x) row[x] = uchar(image.pixelValue(x, y));
  }
  return out;
}
