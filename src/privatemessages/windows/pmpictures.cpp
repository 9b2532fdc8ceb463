/*
 * Paints the private-message window's small pictures in code, with no image files. The shape
 * helpers hand their strokes to one function that prepares a transparent canvas, and the public
 * functions choose the colours and keep the results in function-local statics. The pictures are
 * thus made at the first call, which must come after the QGuiApplication exists, because QPixmap
 * needs it.
 */
#include "privatemessages/windows/pmpictures.h"

#include "directconnect/toolbarlook.h"
#include "privatemessages/pmtabs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace pmpictures {

namespace {

constexpr int kSize = 16;

QPixmap draw(const std::function<void(QPainter &)> &paint) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  // With antialiasing, a pen 1 wide centred on a half coordinate fills exactly one pixel row: an
  // edge at 1.5 covers 1 to 2. That is why many shapes below start at .5.
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  return pixmap;
}

// A speech bubble in `fill`, with `mark` drawn inside it.
QPixmap bubble(const QColor &fill, const std::function<void(QPainter &)> &mark = {}) {
  return draw([&](QPainter &p) {
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 1.5, 14, 10), 3, 3);
    path.moveTo(4, 11);
    path.lineTo(3.5, 15);
    path.lineTo(8, 11);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    // The body ends at y 11.5 and the tail starts at 11, so they overlap. simplified() merges them
    // into one outline; without it the body's lower edge would be drawn across the tail, and the
    // odd-even fill would leave the overlap empty.
    p.drawPath(path.simplified());
    if (mark) mark(p);
  });
}

// A plug and its socket on one cable: pushed together when connected,
// apart otherwise.
QPixmap plugs(const QColor &colour, bool joined) {
  return draw([&](QPainter &p) {
    // Each half moves outwards by this much. Joined, the bodies span 2.5 to 7.5 and 8.5 to 13.5;
    // apart, 1 to 6 and 10 to 15, with the cable ends shortened to match.
    const qreal apart = joined ? 0 : 1.5;
    p.setPen(QPen(colour.darker(170), 1.5));
    p.drawLine(QPointF(0, 8), QPointF(3 - apart, 8));
    p.drawLine(QPointF(13 + apart, 8), QPointF(16, 8));
    p.setPen(QPen(colour.darker(170), 1));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(2.5 - apart, 3.5, 5, 9), 1.5, 1.5);
    p.drawRoundedRect(QRectF(8.5 + apart, 3.5, 5, 9), 1.5, 1.5);
    p.setBrush(colour.lighter(130));
    // The prongs grow with the gap. Joined, they run from 7.5 to 9, into the socket's edge at 8.5;
    // apart, from 6 to 9, stopping 1 short of the socket at 10. They are drawn last so that they
    // lie over the bodies.
    p.drawRect(QRectF(7.5 - apart, 5, 1.5 + apart, 1.5));
    p.drawRect(QRectF(7.5 - apart, 9.5, 1.5 + apart, 1.5));
  });
}

// A page with an arrow: a file going out.
QPixmap filePage(const QColor &arrow) {
  return draw([&](QPainter &p) {
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 9, 13));
    p.setPen(QPen(arrow, 2));
    // The arrow's tip at x 14 lies beyond the page's right edge at 11.5, so it reads as leaving
    // the page.
    p.drawLine(QPointF(6, 8), QPointF(14, 8));
    p.drawLine(QPointF(11, 5), QPointF(14, 8));
    p.drawLine(QPointF(11, 11), QPointF(14, 8));
  });
}

}  // namespace

QIcon tabIcon(int image) {
  static const QHash<int, QIcon> icons = [] {
    QHash<int, QIcon> h;
    h.insert(TabIcon::kRead, QIcon(bubble(QColor(205, 205, 205))));
    h.insert(TabIcon::kCurrent, QIcon(bubble(QColor(120, 170, 235))));
    h.insert(TabIcon::kUnread, QIcon(bubble(QColor(250, 170, 40), [](QPainter &p) {
               p.setPen(QPen(Qt::white, 2));
               p.drawLine(QPointF(8, 3.5), QPointF(8, 7.5));
               p.drawPoint(QPointF(8, 9.5));
             })));
    h.insert(TabIcon::kTyping, QIcon(bubble(QColor(120, 200, 120), [](QPainter &p) {
               p.setPen(Qt::NoPen);
               p.setBrush(Qt::white);
               // The dots sit at x 4.5, 8 and 11.5, evenly about the bubble's middle (8, 6.5).
               for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(4.5 + 3.5 * i, 6.5), 1.2, 1.2);
             })));
    return h;
  }();
  // An image number that is not in the table gives a null icon, and nothing is inserted.
  return icons.value(image);
}

QPixmap linkPicture(int role) {
  static const QHash<int, QPixmap> pictures = [] {
    QHash<int, QPixmap> h;
    h.insert(LinkPicture::kConnected, plugs(QColor(60, 200, 80), true));
    // The unjoined plugs share one shape and differ only in colour, so changing from one to
    // another does not shift the drawing.
    h.insert(LinkPicture::kIdle, plugs(QColor(200, 200, 200), false));
    h.insert(LinkPicture::kPending, plugs(QColor(240, 170, 30), false));
    h.insert(LinkPicture::kOfferBlink, plugs(QColor(255, 230, 120), false));
    h.insert(LinkPicture::kSendFile, filePage(QColor(40, 120, 220)));
    h.insert(LinkPicture::kSending, filePage(QColor(40, 160, 60)));
    h.insert(LinkPicture::kAbortPending, filePage(QColor(200, 40, 40)));
    return h;
  }();
  return pictures.value(role);
}

QPixmap screenshotPicture() {
  static const QPixmap picture = draw([](QPainter &p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(110, 110, 120));
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 9), 2, 2);
    p.drawRect(QRectF(5.5, 2.5, 5, 2));
    p.setBrush(QColor(170, 210, 250));
    // Drawn last, over the body, whose centre is also (8, 9).
    p.drawEllipse(QPointF(8, 9), 3, 3);
  });
  return picture;
}

QPixmap smileyPicture() {
  static const QPixmap picture = draw([](QPainter &p) {
    p.setPen(QPen(QColor(150, 110, 0), 1));
    p.setBrush(QColor(255, 215, 40));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(QColor(60, 40, 0));
    p.drawEllipse(QPointF(5.5, 6), 1, 1.3);
    p.drawEllipse(QPointF(10.5, 6), 1, 1.3);
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: starting at 200
    // and sweeping 140 degrees it passes 270, the bottom, and ends at 340, which makes the mouth a
    // smile.
    p.drawArc(QRectF(4, 5, 8, 6.5), 200 * 16, 140 * 16);
  });
  return picture;
}

QPixmap closePicture() {
  static const QPixmap picture = draw([](QPainter &p) {
    p.setPen(QPen(QColor(150, 30, 30), 1));
    p.setBrush(QColor(220, 70, 60));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    // Both strokes cross at (8, 8), the centre of the square from 1.5 to 14.5.
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
  });
  return picture;
}

}  // namespace pmpictures
