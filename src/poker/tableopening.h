#pragma once

#include <QString>

// What a TableOpened does. A table has one window: a second snapshot of a
// table already open is drawn in its window. Each window holds megabytes of
// felt, cards and chat, so the windows open at once are bounded; past the
// bound the table is refused and left.
namespace poker {

inline constexpr int kMaxTableWindows = 8;

enum class TableOpening {
  Update,  // the table's window is open: it takes the snapshot
  Open,    // a new window
  Refuse,  // kMaxTableWindows are open already
};

TableOpening JudgeTableOpened(bool windowOpen, int openWindows);

// The refusal box's text, naming the table and why.
QString TooManyTablesText(const QString &table);

}  // namespace poker
