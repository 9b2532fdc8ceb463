#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where things stand on the felt, in pixels of the table area (870 x 557),
// from the table's design measures in twips.
namespace tablelayout {

inline constexpr QSize kFelt{870, 557};
inline constexpr QSize kCard{35, 48};
inline constexpr QSize kMarker{30, 30};
inline constexpr QSize kTurnMark{77, 52};
inline constexpr int kChip = 15;
// Each chip on a pile sits this far above the one under it.
inline constexpr int kChipStep = 2;

QPoint seatLabel(int seat);     // "Player: ", the cash caption just below it
QRect seatPlate(int seat);      // the seat picture behind the captions
QRect nameStrip(int seat);      // the light strip on the plate that the name stands on
QRect handLabel(int seat);      // the best-hand text under the cash
QRect actionCaption(int seat);  // the last action over the seat
QRect bubble(int seat);         // the speech bubble beside the seat picture
QRect cardSlot(int slot);       // 1..21
QRect marker(int seat);         // dealer button or blind marker
QRect turnMark(int seat);       // frames the seat's two cards
QPoint pileSlot(int slot);      // 1..10 the pot, 11..50 the seats' piles
QRect potCaption();
QRect banner();  // the winner box
QRect outOfCashNotice();
QRect requestMoney();

}  // namespace tablelayout
