#pragma once

#include <QRect>
#include <QString>

// The smiley picker's grid: 9 columns and 6 rows of cells, smiley N (1..53)
// left to right and top to bottom, and cell 0, which carries no code, in
// the last place of the last row. Positions in twips inside the window.
namespace smileygrid {

inline constexpr int kColumns = 9;
inline constexpr int kRows = 6;
inline constexpr int kLastCode = 53;
inline constexpr int kCellWidth = 645;
inline constexpr int kCellHeight = 600;
inline constexpr int kLeft = 45;
inline constexpr int kTop = 315;

// Cells 0..53; any other number has no place.
QRect cellRect(int cell);
// ";N" for cells 1..53, empty for cell 0.
QString code(int cell);
// What the middle label shows while the pointer is over `cell`.
QString hoverText(int cell);
inline const QString kNoCode = QStringLiteral("( N/A )");

}  // namespace smileygrid

// Where the smiley picker sends: the window it was last aimed from.
struct SmileyAim {
  enum class Owner { Room, Private, Table };
  Owner owner = Owner::Room;
  // The room tab's index, the conversation's slot, or 0 for a table.
  int ref = 0;
  // The room, or the table's name.
  QString target;
};

// The owners the picker sends to and inserts into, reached through the
// program; each answers false when its window or input is gone, and the
// picker then stays on screen.
class SmileyOwners {
 public:
  virtual ~SmileyOwners() = default;
  // The code as a message of its own to the aimed room, partner or table.
  virtual bool SendSmiley(const SmileyAim &aim, const QString &code) = 0;
  // The code at the end of the aimed input box, which takes the focus.
  virtual bool InsertSmiley(const SmileyAim &aim, const QString &code) = 0;
};
