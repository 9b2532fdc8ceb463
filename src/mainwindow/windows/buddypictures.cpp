/*
 * Paints the buddy trees' 16 by 16 icons in code, so no image files are needed. Set's constructor
 * draws the presence and folder icons once through the local helpers and keeps them in arrays; its
 * getters then hand out the stored icons.
 */
#include "mainwindow/windows/buddypictures.h"

#include "mainwindow/buddyrecords.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace buddypictures {

namespace {

QPixmap canvas() {
  // A new pixmap's content is undefined until filled, so the transparent fill must come before any
  // drawing.
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A small computer: a screen in `screen`, and a globe beside it.
void drawComputer(QPainter &p, const QColor &screen, const QColor &globe) {
  p.setPen(QPen(QColor(60, 60, 70), 1));
  p.setBrush(QColor(210, 210, 215));
  p.drawRect(QRectF(0.5, 1.5, 11, 8));
  p.setPen(Qt::NoPen);
  p.setBrush(screen);
  p.drawRect(QRectF(2, 3, 8, 5));
  p.setBrush(QColor(120, 120, 130));
  p.drawRect(QRectF(5, 10, 2, 2));
  p.drawRect(QRectF(2, 12, 8, 1.5));
  p.setPen(QPen(globe.darker(160), 1));
  p.setBrush(globe);
  p.drawEllipse(QRectF(9.5, 8.5, 6, 6));
  p.setPen(QPen(globe.darker(160), 0.7));
  p.drawLine(QPointF(9.5, 11.5), QPointF(15.5, 11.5));
  p.drawEllipse(QRectF(11.3, 8.5, 2.4, 6));
}

// A red no-entry disc over the corner of the computer.
void drawNoEntry(QPainter &p) {
  p.setPen(QPen(QColor(140, 0, 0), 1));
  p.setBrush(QColor(220, 30, 30));
  p.drawEllipse(QRectF(0.5, 8.5, 7, 7));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.8, 11.3, 4.4, 1.4));
}

// Away shares the online computer and AwayInRoom the in-room one, with the no-entry disc added on
// top afterwards. Any other index gets the dark, grey offline computer.
QIcon drawPresence(int index) {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor green(40, 170, 60);
  switch (index) {
    case buddy::Online:
    case buddy::Away:
      drawComputer(p, QColor(150, 150, 155), green);
      break;
    case buddy::OnlineInRoom:
    case buddy::AwayInRoom:
      drawComputer(p, QColor(60, 130, 235), green);
      break;
    default:
      drawComputer(p, Qt::black, QColor(150, 150, 150));
      break;
  }
  if (index == buddy::Away || index == buddy::AwayInRoom) drawNoEntry(p);
  // Painting has to end before the pixmap is copied into the icon.
  p.end();
  return QIcon(pixmap);
}

QIcon drawFolder(bool open) {
  QPixmap pixmap = canvas();
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 110, 20), 1));
  p.setBrush(QColor(235, 190, 70));
  QPainterPath back;
  back.moveTo(0.5, 3.5);
  back.lineTo(5.5, 3.5);
  back.lineTo(7, 5);
  back.lineTo(14.5, 5);
  back.lineTo(14.5, 13.5);
  back.lineTo(0.5, 13.5);
  back.closeSubpath();
  p.drawPath(back);
  p.setBrush(QColor(250, 215, 110));
  // The open folder's front is a slanted flap over the same back; the closed one's is an upright
  // rectangle.
  if (open)
    p.drawPolygon(QPolygonF({{3, 7.5}, {15.5, 7.5}, {13, 13.5}, {0.5, 13.5}}));
  else
    p.drawRect(QRectF(0.5, 6.5, 14, 7));
  p.end();
  return QIcon(pixmap);
}

}  // namespace

Set::Set() {
  // Picture numbers start at 1 and slots at 0: picture 5, offline, lands in slot 4, where norm()
  // reads it.
  for (int i = 0; i < 5; ++i) m_presence[i] = drawPresence(i + 1);
  m_folders[0] = drawFolder(false);
  m_folders[1] = drawFolder(true);
}

QIcon Set::presence(int index) const {
  // Out-of-range numbers are clamped: 0 gives picture 1 and 9 gives picture 5, so the array is not
  // overrun.
  return m_presence[qBound(1, index, 5) - 1];
}

}  // namespace buddypictures
