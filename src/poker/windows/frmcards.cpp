/*
 * Paints the card back and the faces once, in the constructor, and takes the felt from TableFelt.
 * drawBack() and drawFace() both start from blank() and cardOutline(), then add their own details.
 * Suit signs are paths in a unit square that drawSuit() stretches into a box, so one shape serves
 * every size. Each picture goes through kept() before it is stored, and later calls only look it
 * up.
 */
#include "poker/windows/frmcards.h"

#include "poker/cards.h"
#include "poker/windows/tablefelt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Drawn at twice the size, so the cards stay sharp on dense screens.
constexpr qreal kScale = 2;

const QColor kRed(196, 20, 28);
const QColor kBlack(24, 24, 28);

// The 19 points are a start point and six cubic curves of three points each, so the loop steps by
// 3 and the last point meets the first. `upsideDown` mirrors y about the middle, while `top` and
// `height` set the part of the square it fills, which leaves the spade room for its stem.
QPainterPath heart(qreal top, qreal height, bool upsideDown) {
  // A heart in the unit square, point down.
  static const qreal pts[][2] = {{0.5, 1.0},   {0.15, 0.70}, {0.0, 0.50},  {0.0, 0.30},  {0.0, 0.12},
                                 {0.13, 0.0},  {0.28, 0.0},  {0.40, 0.0},  {0.47, 0.08}, {0.5, 0.18},
                                 {0.53, 0.08}, {0.60, 0.0},  {0.72, 0.0},  {0.87, 0.0},  {1.0, 0.12},
                                 {1.0, 0.30},  {1.0, 0.50},  {0.85, 0.70}, {0.5, 1.0}};
  auto at = [&](int i) {
    const qreal y = upsideDown ? 1.0 - pts[i][1] : pts[i][1];
    return QPointF(pts[i][0], top + y * height);
  };
  QPainterPath path(at(0));
  for (int i = 1; i + 2 < 19; i += 3) path.cubicTo(at(i), at(i + 1), at(i + 2));
  path.closeSubpath();
  return path;
}

QPainterPath suitPath(int suit) {
  QPainterPath path;
  // The leaves, stems and hearts overlap; the default odd-even rule would leave holes where they
  // do.
  path.setFillRule(Qt::WindingFill);
  switch (suit) {
    case 0:  // spade: an upturned heart on a stem
      path.addPath(heart(0.0, 0.8, true));
      path.addPolygon(QPolygonF({{0.5, 0.55}, {0.28, 1.0}, {0.72, 1.0}}));
      break;
    case 1:  // club: three leaves on a stem
      path.addEllipse(QPointF(0.5, 0.24), 0.23, 0.23);
      path.addEllipse(QPointF(0.25, 0.58), 0.23, 0.23);
      path.addEllipse(QPointF(0.75, 0.58), 0.23, 0.23);
      path.addEllipse(QPointF(0.5, 0.5), 0.13, 0.13);
      path.addPolygon(QPolygonF({{0.5, 0.5}, {0.3, 1.0}, {0.7, 1.0}}));
      break;
    case 2:
      path.addPolygon(QPolygonF({{0.5, 0.0}, {0.92, 0.5}, {0.5, 1.0}, {0.08, 0.5}}));
      break;
    default:
      path.addPath(heart(0.02, 0.96, false));
      break;
  }
  path.closeSubpath();
  return path;
}

QString rankText(int card) {
  // The empty first entry lets the ace sit at index 1 and the king at 13.
  static const char *names[] = {"", "A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
  return QString::fromLatin1(names[poker::ShortCardNum(card)]);
}

QPixmap blank() {
  QPixmap pix(QSize(frmCards::kWidth, frmCards::kHeight) * kScale);
  // The pixmap has 70 x 96 real pixels, but with this ratio set the painters work in 35 x 48
  // coordinates.
  pix.setDevicePixelRatio(kScale);
  pix.fill(Qt::transparent);
  return pix;
}

void cardOutline(QPainter &p, const QBrush &fill) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 0.8));
  p.setBrush(fill);
  // The half-pixel inset keeps the whole pen stroke inside the picture.
  p.drawRoundedRect(QRectF(0.5, 0.5, frmCards::kWidth - 1, frmCards::kHeight - 1), 3, 3);
}

QPixmap drawBack() {
  QPixmap pix = blank();
  QPainter p(&pix);
  cardOutline(p, Qt::white);
  const QRectF inner(3, 3, frmCards::kWidth - 6, frmCards::kHeight - 6);
  QLinearGradient g(inner.topLeft(), inner.bottomRight());
  g.setColorAt(0, QColor(30, 64, 150));
  g.setColorAt(1, QColor(14, 34, 96));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(inner, 2, 2);
  // A lattice of fine diagonal lines.
  p.setClipRect(inner);
  p.setPen(QPen(QColor(255, 255, 255, 70), 0.6));
  // Starts a full card height to the left, because each line moves that far sideways on its way
  // down; starting at 0 would leave a corner without one of the two directions.
  for (qreal d = -frmCards::kHeight; d < frmCards::kWidth + frmCards::kHeight; d += 4) {
    p.drawLine(QPointF(d, 0), QPointF(d + frmCards::kHeight, frmCards::kHeight));
    p.drawLine(QPointF(d, frmCards::kHeight), QPointF(d + frmCards::kHeight, 0));
  }
  p.setClipping(false);
  p.setPen(QPen(QColor(255, 255, 255, 200), 0.8));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(inner.adjusted(1.5, 1.5, -1.5, -1.5), 1.5, 1.5);
  return pix;
}

QPixmap drawFace(int card) {
  QPixmap pix = blank();
  QPainter p(&pix);
  cardOutline(p, Qt::white);
  // Card numbers run suit by suit in thirteens: card 27 gives 26 / 13 = 2, a diamond, and so red
  // ink.
  const int suit = (card - 1) / 13;
  const QColor ink = suit >= 2 ? kRed : kBlack;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  font.setBold(true);
  const QString rank = rankText(card);
  // Only "10" has two characters; it is condensed to fit the narrow corner.
  if (rank.size() > 1) font.setStretch(QFont::Condensed);
  p.setFont(font);
  p.setPen(ink);
  p.drawText(QRectF(2, 1, 16, 13), Qt::AlignHCenter | Qt::AlignTop, rank);
  // drawSuit() paints with the current pen and brush, so the outline is switched off and the ink
  // set before the signs.
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  frmCards::drawSuit(p, suit, QRectF(5.5, 14.5, 8, 8));
  frmCards::drawSuit(p, suit, QRectF(13, 22, 18, 21));
  if (poker::ShortCardNum(card) > 10) {
    // Court cards wear a frame round the big sign.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 0.7));
    p.drawRect(QRectF(10.5, 19.5, 22, 25.5));
  }
  return pix;
}

}  // namespace

// The scaling applies to the pen as well, so an outline would grow with the box. save() and
// restore() hand the painter back with its own transform and hints.
void frmCards::drawSuit(QPainter &p, int suit, const QRectF &box) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width(), box.height());
  p.drawPath(suitPath(suit));
  p.restore();
}

namespace {

// `drawn` without what drawing on it left behind: a picture keeps the
// engine that painted it, and the engine keeps the buffers its curves took,
// up to a megabyte for the store, for as long as the picture lives.
QPixmap kept(const QPixmap &drawn) {
  return drawn.copy();
}

}  // namespace

// QPixmap needs a running QGuiApplication, so the store can only be built after it.
frmCards::frmCards() : m_back(kept(drawBack())), m_felt(kept(TableFelt::drawFelt())) {
  for (int n = 1; n <= poker::kCards; ++n) m_faces[n] = kept(drawFace(n));
}

const QPixmap &frmCards::imgCard(int n) const {
  // The reference points into this object and is valid only while it lives.
  return poker::isCardNumber(n) ? m_faces[n] : m_back;
}
