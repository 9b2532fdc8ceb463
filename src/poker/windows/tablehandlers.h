#pragma once

#include <QList>
#include <QString>

class Dispatcher;
class Game;
class JoinTypeAhead;

// The open table windows as the table messages reach them.
class TableWindows {
 public:
  virtual ~TableWindows() = default;
  // A new table window, never one already open.
  virtual Game *OpenTableWindow() = 0;
  // Every open window of `table` (ignoring case), in the order they opened.
  virtual QList<Game *> FindTableWindow(const QString &table) const = 0;
  // Every open table window, in the order they opened.
  virtual QList<Game *> loadedTables() const = 0;
  // No window may open for `table`: the member leaves it and is told why.
  virtual void RefuseTable(const QString &table) = 0;
  // Where the keys typed for a table's join wait for its window.
  virtual JoinTypeAhead *tableTypeAhead() { return nullptr; }
};

// Routes the table messages 7/1 to 7/3, 7/5 to 7/15 to the table windows,
// which `windows` must keep answering for while the dispatcher runs; a
// message for a table with no window is dropped unread, however malformed. A
// table has one window: a TableOpened for a table open already updates its
// window, and one for a new table is refused while kMaxTableWindows are
// open.
void registerTableHandlers(Dispatcher &dispatcher, TableWindows &windows);
