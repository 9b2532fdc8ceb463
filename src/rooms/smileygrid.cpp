/*
 * Turns a smiley cell number into its rectangle, its code and its hover text by arithmetic alone.
 */
#include "rooms/smileygrid.h"

namespace smileygrid {

QRect cellRect(int cell) {
  if (cell < 0 || cell > kLastCode) return {};
  // Cell 0 takes place 53; cell 10 takes place 9, so row 1, column 0.
  const int place = cell == 0 ? kColumns * kRows - 1 : cell - 1;
  const int row = place / kColumns;
  const int column = place % kColumns;
  return {kLeft + column * (kCellWidth + 30), kTop + row * (kCellHeight + 30), kCellWidth, kCellHeight};
}

QString code(int cell) {
  return cell >= 1 && cell <= kLastCode ? u';' + QString::number(cell) : QString();
}

QString hoverText(int cell) {
  return cell >= 1 && cell <= kLastCode ? QStringLiteral("( ;%1 )").arg(cell) : kNoCode;
}

}  // namespace smileygrid
