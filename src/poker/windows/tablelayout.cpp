#include "poker/windows/tablelayout.h"

#include "foundation/twips.h"
#include "poker/cards.h"

#include <algorithm>
#include <array>

namespace tablelayout {
namespace {

struct SeatPlaces {
  int labelLeft, labelTop;
  int card1Left, card1Top, card2Left, card2Top;
  int buttonLeft, buttonTop;
  int turnLeft, turnTop;
  int actionLeft, actionTop;
  int pileTop;
  std::array<int, 5> pileLeft;
};

// Twips, seat 1 to 8 (clockwise from the top left of centre). The markers
// stand a little off the design's places, clear of the plates, and the
// action captions above (seats 1 and 2) or below the cards instead of over
// them, each clear of the chips.
// clang-format off
constexpr std::array<SeatPlaces, poker::kSeats> kSeatPlaces{{
    {4155, 165, 4485, 1785, 5055, 1785, 4095, 1140, 4455, 1755, 4575, 1380, 2850, {4650, 4860, 5070, 5280, 5490}},
    {6915, 165, 7590, 1800, 8160, 1800, 6825, 1140, 7560, 1770, 7455, 1380, 2940, {7440, 7650, 7860, 8070, 8280}},
    {11040, 2100, 9495, 2760, 10065, 2760, 10350, 2055, 9465, 2730, 9360, 3600, 3615, {8295, 8505, 8715, 8925, 9135}},
    {11040, 6255, 9555, 4875, 10125, 4875, 10320, 6375, 9525, 4845, 9375, 5715, 4665, {8385, 8595, 8805, 9015, 9225}},
    {7680, 7410, 7950, 6030, 8520, 6030, 9180, 6780, 7920, 6000, 7785, 6870, 5745, {7920, 8130, 8340, 8550, 8760}},
    {3525, 7410, 3810, 6000, 4380, 6000, 5040, 6780, 3780, 5970, 3645, 6840, 5715, {3810, 4020, 4230, 4440, 4650}},
    {180, 6150, 2190, 4875, 2760, 4875, 2280, 6255, 2160, 4845, 2220, 5715, 4635, {3375, 3585, 3795, 4020, 4230}},
    {165, 1500, 2310, 2775, 2880, 2760, 2265, 1800, 2280, 2730, 2175, 3615, 3615, {3525, 3735, 3945, 4170, 4380}},
}};
// clang-format on
constexpr std::array<int, 5> kBoardLeft{5040, 5610, 6180, 6750, 7320};
constexpr int kBoardTop = 3930;

constexpr int px(int twips) {
  return twips::toPixels(twips);
}

const SeatPlaces &places(int seat) {
  return kSeatPlaces[static_cast<std::size_t>(std::clamp(seat, 1, poker::kSeats) - 1)];
}

// The seat picture holds the two captions and the hand text; it stays on the felt.
constexpr QSize kPlate{143, 68};

}  // namespace

QPoint seatLabel(int seat) {
  const SeatPlaces &p = places(seat);
  const QPoint plate = seatPlate(seat).topLeft();
  // Labels keep their design place unless the plate had to move in, the
  // name on the plate's strip.
  return QPoint(std::max(px(p.labelLeft), plate.x() + 6), std::min(px(p.labelTop), plate.y() + 4));
}

QRect seatPlate(int seat) {
  const SeatPlaces &p = places(seat);
  const int left = std::min(px(p.labelLeft) - 6, kFelt.width() - kPlate.width() - 4);
  const int top = std::min(px(p.labelTop) - 4, kFelt.height() - kPlate.height() - 4);
  return QRect(QPoint(std::max(left, 4), std::max(top, 4)), kPlate);
}

QRect nameStrip(int seat) {
  const QRect plate = seatPlate(seat);
  return QRect(plate.left() + 3, plate.top() + 3, plate.width() - 6, 16);
}

QRect handLabel(int seat) {
  const QRect plate = seatPlate(seat);
  return QRect(plate.left() + 4, plate.top() + 36, plate.width() - 8, 28);
}

QRect actionCaption(int seat) {
  const SeatPlaces &p = places(seat);
  return QRect(px(p.actionLeft), px(p.actionTop), 90, 16);
}

QRect bubble(int seat) {
  // Beside each seat picture where neither cards nor another seat lie.
  static constexpr std::array<QPoint, poker::kSeats> kBubbles{
      {{124, 10}, {604, 12}, {716, 92}, {716, 370}, {653, 500}, {82, 500}, {4, 364}, {6, 170}}};
  return QRect(kBubbles[static_cast<std::size_t>(std::clamp(seat, 1, poker::kSeats) - 1)], QSize(140, 38));
}

QRect cardSlot(int slot) {
  if (slot >= 17) {
    const int i = std::clamp(slot, 17, 21) - 17;
    return QRect(QPoint(px(kBoardLeft[static_cast<std::size_t>(i)]), px(kBoardTop)), kCard);
  }
  const SeatPlaces &p = places((std::max(slot, 1) + 1) / 2);
  const bool first = slot % 2 == 1;
  return QRect(QPoint(px(first ? p.card1Left : p.card2Left), px(first ? p.card1Top : p.card2Top)), kCard);
}

QRect marker(int seat) {
  const SeatPlaces &p = places(seat);
  return QRect(QPoint(px(p.buttonLeft), px(p.buttonTop)), kMarker);
}

QRect turnMark(int seat) {
  const SeatPlaces &p = places(seat);
  return QRect(QPoint(px(p.turnLeft), px(p.turnTop)), kTurnMark);
}

QPoint pileSlot(int slot) {
  if (slot <= 10) return QPoint(px(5355 + 225 * (std::max(slot, 1) - 1)), px(3510));
  const int seat = (slot - 6) / 5;
  const SeatPlaces &p = places(seat);
  return QPoint(px(p.pileLeft[static_cast<std::size_t>((slot - 6) % 5)]), px(p.pileTop));
}

QRect potCaption() {
  return QRect(340, 186, 190, 18);
}

QRect banner() {
  return QRect(px(5040), px(4680), px(2775), px(2085));
}

QRect outOfCashNotice() {
  return QRect(px(5145), px(5355), px(2625), px(1140));
}

QRect requestMoney() {
  return QRect(px(10950), px(7890), px(1875), px(270));
}

}  // namespace tablelayout
