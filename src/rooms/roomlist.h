#pragma once

#include "connection/inrooms.h"
#include "foundation/packedtexts.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rooms of the server's listing as the room list shows them: each
// record's kind, picture and place in the order.
namespace rooms {

// The small picture of a row; a protected room is the one that asks for a
// password on Join.
enum class RoomIcon { EmptyPublic = 1, OccupiedPublic = 2, Protected = 3, MemberRoom = 4 };

// The list's columns, counted from 0 ("sorting" is hidden).
enum RoomListColumn { kUsersColumn = 0, kNameColumn = 1, kTopicColumn = 2, kTypeColumn = 3, kSortColumn = 4 };
inline constexpr int kRoomListColumns = 5;

struct RoomListRow {
  QString users;  // the count as received
  qint64 userCount = 0;
  QString name;
  QString topic;
  QString kind;  // "Public Empty", "*User* Occupied" ...
  RoomIcon icon = RoomIcon::EmptyPublic;
  int rank = 7;     // leads the order key
  QString sortKey;  // the rank digit and the count, at least three digits: "9012"

  // What the cell of `column` shows.
  QString text(int column) const;
  static RoomListRow from(const in::RoomListing::Entry &entry);
};

// The rows the room list keeps: each row's count, name and topic packed
// with the others', and its count and kind beside them. A row is made again
// from them when it is read.
class RoomRows {
 public:
  // Replaces every row with `rows`, in their order.
  void assign(const QList<RoomListRow> &rows);
  void clear();
  int size() const { return static_cast<int>(m_rows.size()); }
  RoomListRow row(int index) const;
  QList<RoomListRow> all() const;

 private:
  struct Numbers {
    qint64 userCount = 0;
    int rank = 0;
  };
  PackedTexts m_texts{3};  // users, name, topic
  QList<Numbers> m_rows;
};

// Every text the "Type" column can show.
QStringList RoomKindTexts();

// The server writes its flags as the words True and False.
bool RoomFlagSet(const QString &field);
QList<RoomListRow> RoomListRows(const in::RoomListing &listing);

// Sorts the rows by `column`, descending or not. The key column orders by
// rank and then by the user count as a number, and so does the "Users"
// column by the count alone, however many digits it has; the others
// compare their text, letter case aside. Rows with equal keys keep the
// room names in alphabetical order either way.
void SortRoomRows(QList<RoomListRow> &rows, int column, bool descending);

}  // namespace rooms
