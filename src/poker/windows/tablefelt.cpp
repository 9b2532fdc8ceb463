/*
 * Paints the poker table from the model, reading it afresh at each paint and never changing it.
 * The cloth is a ready pixmap, taken from the card set or drawn once at construction; seats, turn
 * marks, cards, markers and chips go over it in that order. Positions come from tablelayout, and
 * seats, card slots and pile slots count from 1. Whoever changes the model must ask for a repaint.
 */
#include "poker/windows/tablefelt.h"

#include "poker/chips.h"
#include "poker/tablemodel.h"
#include "poker/windows/frmcards.h"
#include "poker/windows/tablelayout.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

namespace layout = tablelayout;

// A value without a case of its own, 1 included, gets the near-white chip.
QColor chipColour(int value) {
  switch (value) {
    case 100:
      return QColor(28, 28, 28);
    case 25:
      return QColor(24, 140, 60);
    case 10:
      return QColor(200, 30, 30);
    case 5:
      return QColor(30, 70, 200);
    default:
      return QColor(240, 240, 240);
  }
}

void paintChip(QPainter &p, const QPoint &at, int value) {
  const QRectF r(at, QSizeF(layout::kChip, layout::kChip));
  p.setPen(QPen(QColor(0, 0, 0, 160), 0.8));
  p.setBrush(chipColour(value));
  p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
  // The edge stripes of a casino chip.
  p.setPen(
      QPen(value == 1 ? QColor(60, 60, 160) : QColor(255, 255, 255, 210), 1.6, Qt::SolidLine, Qt::FlatCap));
  // Qt measures arcs in sixteenths of a degree. The four stripes start at 20, 110, 200 and 290
  // degrees and span 40 each, leaving gaps of 50.
  for (int i = 0; i < 4; ++i) p.drawArc(r.adjusted(1.5, 1.5, -1.5, -1.5), (i * 90 + 20) * 16, 40 * 16);
}

// A marker that is neither blind is drawn as the dealer's "D", so the caller has to leave out
// Marker::None.
void paintMarker(QPainter &p, const QRect &r, poker::Marker marker) {
  QColor fill = Qt::white;
  QColor ink = Qt::black;
  QString text = QStringLiteral("D");
  if (marker == poker::Marker::LittleBlind) {
    fill = QColor(40, 90, 200);
    ink = Qt::white;
    text = QStringLiteral("LB");
  } else if (marker == poker::Marker::BigBlind) {
    fill = QColor(200, 150, 20);
    ink = Qt::black;
    text = QStringLiteral("BB");
  }
  p.setPen(QPen(QColor(0, 0, 0, 180), 1.2));
  p.setBrush(fill);
  p.drawEllipse(QRectF(r).adjusted(2, 2, -2, -2));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(ink);
  p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

// Both pointers are kept, not owned: the model must be there at every paint, while the card set
// may be null and then no cards are drawn.
TableFelt::TableFelt(const poker::TableModel *model, const frmCards *cards, QWidget *parent)
    : QWidget(parent), m_model(model), m_cards(cards), m_felt(cards ? cards->felt() : drawFelt()) {
  setObjectName(QStringLiteral("TableFelt"));
  setFixedSize(layout::kFelt);
  // Qt no longer clears the background before a paint, so the cloth pixmap has to cover the whole
  // widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QPixmap TableFelt::drawFelt() {
  QPixmap pix(layout::kFelt);
  pix.fill(QColor(28, 22, 18));
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF rim(40, 50, 790, 470);
  QLinearGradient wood(rim.topLeft(), rim.bottomLeft());
  wood.setColorAt(0, QColor(122, 72, 38));
  wood.setColorAt(1, QColor(70, 38, 18));
  p.setPen(QPen(QColor(20, 12, 6), 2));
  p.setBrush(wood);
  p.drawRoundedRect(rim, 235, 235);
  // The cloth lies 18 inside the rim and its radius shrinks by the same 18, from 235 to 217, which
  // keeps the wood equally wide round the curved ends.
  const QRectF cloth = rim.adjusted(18, 18, -18, -18);
  QRadialGradient green(cloth.center(), cloth.width() / 2);
  green.setColorAt(0, QColor(38, 128, 70));
  green.setColorAt(1, QColor(14, 74, 38));
  p.setPen(QPen(QColor(10, 50, 26), 2));
  p.setBrush(green);
  p.drawRoundedRect(cloth, 217, 217);
  // A faint line round the board and the pot.
  p.setPen(QPen(QColor(255, 255, 255, 40), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(300, 176, 270, 150), 60, 60);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 18));
  // Steps of 36 put the four suits at x 369, 405, 441 and 477, roughly centred under the board.
  for (int suit = 0; suit < 4; ++suit) frmCards::drawSuit(p, suit, QRectF(369 + suit * 36, 420, 22, 24));
  return pix;
}

QSize TableFelt::sizeHint() const {
  return layout::kFelt;
}

// Pile i stands on slot firstSlot + i. Each further chip is drawn kChipStep higher and over the
// one before, so the last value in a pile ends up on top.
void TableFelt::paintChips(QPainter &p, const QList<QList<int>> &piles, int firstSlot) const {
  for (qsizetype i = 0; i < piles.size(); ++i) {
    const QPoint slot = layout::pileSlot(firstSlot + static_cast<int>(i));
    for (qsizetype k = 0; k < piles[i].size(); ++k)
      paintChip(p, slot - QPoint(0, layout::kChipStep * static_cast<int>(k)), piles[i][k]);
  }
}

void TableFelt::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.drawPixmap(0, 0, m_felt);
  p.setRenderHint(QPainter::Antialiasing);
  const poker::TableModel &m = *m_model;

  for (int s = 1; s <= poker::kSeats; ++s) {
    if (!m.seats[s].occupied) continue;
    const QRect plate = layout::seatPlate(s);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(plate).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setPen(QPen(QColor(0, 0, 0, 200), 1));
    p.setBrush(QColor(22, 28, 36, 230));
    p.drawPath(outline);
    // The name sits on a light strip so its in-hand colour reads.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 230, 214));
    p.drawRoundedRect(QRectF(layout::nameStrip(s)), 5, 5);
  }
  for (int s = 1; s <= poker::kSeats; ++s) {
    if (m.seats[s].turn != poker::TurnMark::On) continue;
    const QRectF r = QRectF(layout::turnMark(s)).adjusted(-2, -2, 2, 2);
    // The glow is a wide translucent stroke with a thin bright one along the same path; the order
    // matters, or the glow would tint the line.
    p.setPen(QPen(QColor(255, 214, 40, 110), 7));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 7, 7);
    p.setPen(QPen(QColor(255, 236, 120), 2));
    p.drawRoundedRect(r, 7, 7);
  }
  for (int slot = 1; slot <= poker::kCardSlots; ++slot) {
    // Zero means an empty slot, kBack the card's back, and other values pick the face.
    const int shown = m.cards[slot].shown;
    if (shown == 0 || !m_cards) continue;
    p.drawPixmap(layout::cardSlot(slot),
                 shown == poker::CardSlot::kBack ? m_cards->card() : m_cards->imgCard(shown));
  }
  for (int s = 1; s <= poker::kSeats; ++s)
    if (m.seats[s].marker != poker::Marker::None) paintMarker(p, layout::marker(s), m.seats[s].marker);
  // The pot's piles fill the slots from 1 on, and each seat's bet starts at its own ChipBase.
  // Chips come last, so they lie over whatever they overlap.
  paintChips(p, m.pot, 1);
  for (int s = 1; s <= poker::kSeats; ++s) paintChips(p, m.bets[s], poker::ChipBase(s));
}
