/*
 * Updates and queries the seats and card slots of one table. Server records enter through
 * SetSeat(), singly or from RefreshSeats(), and the lookups then work on the occupied flag and the
 * nick. Seats and slots count from 1, which leaves 0 free to mean "not found".
 */
#include "poker/tablemodel.h"

#include "poker/cashformat.h"

namespace poker {

QString Seat::caption() const {
  // A seat that was vacated keeps its last nick here; "unknown" needs both an empty nick and an
  // unoccupied seat.
  return QStringLiteral("Player: ") + (occupied || !nick.isEmpty() ? nick : QStringLiteral("unknown"));
}

QString Seat::cashCaption() const {
  return CashCaption(cash);
}

int TableModel::FindSeat(const QString &name) const {
  const QString wanted = name.toLower();
  for (int s = 1; s <= kSeats; ++s)
    if (seats[s].occupied && seats[s].nick.toLower() == wanted) return s;
  return 0;
}

SeatsInHand TableModel::seatsInHand() const {
  SeatsInHand in{};
  for (int s = 1; s <= kSeats; ++s) in[s] = seats[s].occupied && seats[s].inHand;
  return in;
}

int TableModel::PlayerCount() const {
  return poker::PlayerCount(seatsInHand());
}

void TableModel::SetSeat(const in::SeatRecord &record) {
  if (!isSeatNumber(record.seat)) return;
  Seat &seat = seats[record.seat];
  seat.inHand = record.inHand;
  seat.occupied = true;
  seat.nick = record.nick;
  seat.cash = record.cash;
}

void TableModel::RefreshSeats(const QList<in::SeatRecord> &records) {
  // Only the flag is reset, so an unlisted seat keeps its nick, cash and marks.
  for (int s = 1; s <= kSeats; ++s) seats[s].occupied = false;
  for (const in::SeatRecord &r : records) SetSeat(r);
}

void TableModel::ClearCards() {
  for (CardSlot &slot : cards) slot = {};
}

void TableModel::ClearTurnMarks() {
  for (Seat &seat : seats) seat.turn = TurnMark::None;
}

QList<int> TableModel::holeThenBoard(int seat) const {
  QList<int> out;
  if (!isSeatNumber(seat)) return out;
  // Seat 3 reads slots 5 and 6. A valid seat gives seven numbers, with 0 for a slot that keeps no
  // card.
  out << cards[2 * seat - 1].card << cards[2 * seat].card;
  for (int slot = kFlopSlot; slot <= kRiverSlot; ++slot) out << cards[slot].card;
  return out;
}

void AddWinnerLine(QStringList &lines, const QString &line) {
  // Makes room before the append: at 16 lines it removes one, leaving 15.
  if (lines.size() >= kMostWinnerLines) lines.remove(0, lines.size() - kMostWinnerLines + 1);
  lines.append(line);
}

}  // namespace poker
