/*
 * Paints the room window's icons with QPainter on transparent 16 by 16 pixmaps. tab(), level() and
 * roomKind() pick from arrays built on their first call, and numbers out of range fall back to a
 * valid picture; close() and smiley() make their icon anew on each call.
 */
#include "rooms/windows/roompictures.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace {

QPixmap canvas() {
  QPixmap pixmap(16, 16);
  // A new QPixmap holds undefined pixels until it is filled.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A speech bubble in `fill`.
QIcon bubble(const QColor &fill) {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(fill.darker(160), 1));
  p.setBrush(fill);
  // Edges at half pixels let a one pixel pen cover whole pixels, so the outline stays sharp with
  // antialiasing on.
  p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
  const QPointF tail[] = {{4, 11}, {4, 14.5}, {8, 11}};
  p.drawPolygon(tail, 3);
  return QIcon(pixmap);
}

QIcon drawLevel(int level) {
  static const std::array<QColor, 5> colours{QColor(0x90, 0xA4, 0xAE), QColor(0x42, 0xA5, 0xF5),
                                             QColor(0x66, 0xBB, 0x6A), QColor(0xFF, 0xA7, 0x26),
                                             QColor(0xE5, 0x39, 0x35)};
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colour = colours.at(std::clamp(level, 1, 5) - 1);
  p.setPen(QPen(colour.darker(150), 1));
  p.setBrush(colour);
  // A head and shoulders; ranks above a member wear a star of dots.
  p.drawEllipse(QRectF(5, 1.5, 6, 6));
  p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // One dot per rank above 1. Level 5 puts four at x 3.5, 6, 8.5 and 11, the last ending at 12.8,
  // just inside the shoulders that end at 13.5.
  for (int dot = 0; dot < level - 1; ++dot) p.drawEllipse(QRectF(3.5 + dot * 2.5, 11, 1.8, 1.8));
  return QIcon(pixmap);
}

QIcon padlock() {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.6));
  p.setBrush(Qt::NoBrush);
  // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock, so this is the
  // upper half of the ellipse. It ends at y 6, where the two straight sides begin; the body,
  // painted later from y 7, covers their lower ends.
  p.drawArc(QRectF(4.5, 1.5, 7, 9), 0, 180 * 16);
  p.drawLine(QPointF(4.5, 6), QPointF(4.5, 7.5));
  p.drawLine(QPointF(11.5, 6), QPointF(11.5, 7.5));
  p.setPen(QPen(QColor(0x8D, 0x6E, 0x00), 1));
  p.setBrush(QColor(0xFF, 0xC1, 0x07));
  p.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.5, 1.5);
  p.setBrush(QColor(0x5D, 0x40, 0x37));
  p.drawEllipse(QRectF(7, 9.5, 2, 2.5));
  return QIcon(pixmap);
}

}  // namespace

namespace roompictures {

// Drawn once: Qt caches every picture it paints by the picture's identity,
// so a new drawing per refill would add to that cache on every join.
QIcon tab(int image) {
  // Being local, the array is built on the first call and not at program start, when a QPixmap
  // could not be made yet for want of a QGuiApplication.
  static const std::array<QIcon, 3> pictures{
      bubble(QColor(0xB0, 0xB0, 0xB0)), bubble(QColor(0x4C, 0xAF, 0x50)), bubble(QColor(0xF5, 0x7C, 0x00))};
  // 2 and 3 give the second and third picture; 1 and every other number give the first.
  return pictures.at(image == 2 || image == 3 ? image - 1 : 0);
}

QIcon level(int level) {
  static const std::array<QIcon, 5> pictures{drawLevel(1), drawLevel(2), drawLevel(3), drawLevel(4),
                                             drawLevel(5)};
  return pictures.at(std::clamp(level, 1, 5) - 1);
}

QIcon close() {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
  p.setBrush(QColor(0xE0, 0xE0, 0xE0));
  p.drawRect(QRectF(1.5, 1.5, 12, 12));
  p.setPen(QPen(QColor(0xB7, 0x1C, 0x1C), 2));
  p.drawLine(QPointF(4.5, 4.5), QPointF(10.5, 10.5));
  p.drawLine(QPointF(10.5, 4.5), QPointF(4.5, 10.5));
  return QIcon(pixmap);
}

QIcon smiley() {
  // The smiling face of ":-)".
  const QPixmap picture(QStringLiteral(":/smiles/149.gif"));
  // The drawing below stands in when the resource is missing or cannot be decoded.
  if (!picture.isNull()) return QIcon(picture);
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
  p.setBrush(QColor(0xFF, 0xD5, 0x4F));
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(Qt::black);
  p.drawEllipse(QRectF(5, 5, 1.5, 2));
  p.drawEllipse(QRectF(9.5, 5, 1.5, 2));
  p.setBrush(Qt::NoBrush);
  // From 200 degrees over 140 to 340, centred on 270, the bottom of the ellipse, which makes the
  // curve a smile.
  p.drawArc(QRectF(4.5, 5.5, 7, 6), 200 * 16, 140 * 16);
  return QIcon(pixmap);
}

QIcon roomKind(int icon) {
  // Once per kind: a list of many rooms shares four pictures.
  static const std::array<QIcon, 4> pictures{bubble(QColor(0xB0, 0xB0, 0xB0)),
                                             bubble(QColor(0x4C, 0xAF, 0x50)), padlock(),
                                             bubble(QColor(0x42, 0xA5, 0xF5))};
  // 2, 3 and 4 give index 1, 2 and 3, so 3 is the padlock; anything else gives the grey bubble.
  return pictures.at(icon >= 2 && icon <= 4 ? icon - 1 : 0);
}

}  // namespace roompictures
