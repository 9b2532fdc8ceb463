/*
 * Turns the server's room listing into rows, keeps them packed and sorts them. RoomListRows makes
 * each row through RoomListRow::from, and RoomRows::assign then stores only its texts, user count
 * and rank. RoomRows::row builds the rest again through setKind, so the rank alone must tell the
 * kind. Sorting works on a plain list of rows, the form that all() returns and assign() takes.
 */
#include "rooms/roomlist.h"

#include <algorithm>
#include <iterator>

namespace rooms {

namespace {

// Each combination of the three flags stands in the table once, with a rank of its own. setKind
// looks a kind up by rank, so two kinds must not share one, and a rank has to stay a single digit
// for the sort key. Protected rooms hold ranks 2 to 5 and the others 6 to 9.
struct Kind {
  bool occupied, memberCreated, isProtected;
  const char *text;
  RoomIcon icon;
  int rank;
};

const Kind kKinds[] = {
    {true, true, true, "*User* Occupied", RoomIcon::Protected, 4},
    {true, true, false, "User Occupied", RoomIcon::MemberRoom, 8},
    {true, false, true, "*Public* Occupied", RoomIcon::Protected, 5},
    {true, false, false, "Public Occupied", RoomIcon::OccupiedPublic, 9},
    {false, true, true, "*User* Empty", RoomIcon::Protected, 2},
    {false, true, false, "User Empty", RoomIcon::MemberRoom, 6},
    {false, false, true, "*Public* Empty", RoomIcon::Protected, 3},
    {false, false, false, "Public Empty", RoomIcon::EmptyPublic, 7},
};

// A count that does not read as a whole number counts as an empty room.
qint64 countOf(const QString &field) {
  bool ok = false;
  // A number too large for 64 bits fails to convert and gives 0 as well, and so does a negative
  // one.
  const qint64 n = field.trimmed().toLongLong(&ok);
  return ok && n > 0 ? n : 0;
}

// One text per kind, which every row of that kind shares.
const QStringList &kindTexts() {
  static const QStringList texts = RoomKindTexts();
  return texts;
}

// The kind and its look from what a row keeps of it, its rank.
void setKind(RoomListRow &row, int rank) {
  // The index serves both kKinds and kindTexts(), which are in the same order. The row's userCount
  // must be set before the call, since the sort key is made from it.
  for (qsizetype i = 0; i < std::ssize(kKinds); ++i) {
    if (kKinds[i].rank != rank) continue;
    row.kind = kindTexts()[i];
    row.icon = kKinds[i].icon;
    row.rank = rank;
  }
  // The count is padded to three digits but never cut: rank 9 with 12 users gives "9012", with
  // 1500 users "91500". As text "91500" would come before "9200", which is why SortRoomRows
  // compares the numbers instead.
  row.sortKey = QString::number(row.rank) + QStringLiteral("%1").arg(row.userCount, 3, 10, QLatin1Char('0'));
}

}  // namespace

// Takes "True" in any letter case, or any number other than 0, so "1" and "-1" are set while "0",
// "False" and an empty field are not.
bool RoomFlagSet(const QString &field) {
  const QString f = field.trimmed();
  if (f.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  const double n = f.toDouble(&ok);
  return ok && n != 0;
}

QString RoomListRow::text(int column) const {
  switch (column) {
    case kUsersColumn:
      return users;
    case kNameColumn:
      return name;
    case kTopicColumn:
      return topic;
    case kTypeColumn:
      return kind;
    case kSortColumn:
      return sortKey;
    default:
      return {};
  }
}

QStringList RoomKindTexts() {
  QStringList texts;
  for (const Kind &k : kKinds) texts.append(QLatin1String(k.text));
  return texts;
}

RoomListRow RoomListRow::from(const in::RoomListing::Entry &entry) {
  RoomListRow row;
  row.users = entry.userCount;
  row.userCount = countOf(entry.userCount);
  row.name = entry.name;
  row.topic = entry.topic;
  const bool occupied = row.userCount > 0;
  const bool member = RoomFlagSet(entry.memberCreated);
  const bool isProtected = RoomFlagSet(entry.protectedFlag);
  for (const Kind &k : kKinds)
    if (k.occupied == occupied && k.memberCreated == member && k.isProtected == isProtected)
      setKind(row, k.rank);
  return row;
}

QList<RoomListRow> RoomListRows(const in::RoomListing &listing) {
  QList<RoomListRow> rows;
  rows.reserve(listing.entries.size());
  for (const in::RoomListing::Entry &e : listing.entries) rows.append(RoomListRow::from(e));
  return rows;
}

void RoomRows::assign(const QList<RoomListRow> &rows) {
  clear();
  qsizetype characters = 0;
  // The texts are measured first so that the packed store can reserve its room once.
  for (const RoomListRow &r : rows) characters += r.users.size() + r.name.size() + r.topic.size();
  m_texts.reserve(rows.size(), characters);
  m_rows.reserve(rows.size());
  for (const RoomListRow &r : rows) {
    m_texts.append({r.users, r.name, r.topic});
    // Both stores grow together, one entry per row, so the same index reads the texts and the
    // numbers of a row.
    m_rows.append({r.userCount, r.rank});
  }
}

void RoomRows::clear() {
  m_texts.clear();
  // A fresh list gives the memory back, where QList::clear() would keep the capacity.
  m_rows = QList<Numbers>();
}

RoomListRow RoomRows::row(int index) const {
  RoomListRow r;
  // An index out of range gives a default row with empty texts, not an error.
  if (index < 0 || index >= size()) return r;
  r.users = m_texts.text(index, 0);
  r.name = m_texts.text(index, 1);
  r.topic = m_texts.text(index, 2);
  r.userCount = m_rows[index].userCount;
  setKind(r, m_rows[index].rank);
  return r;
}

QList<RoomListRow> RoomRows::all() const {
  QList<RoomListRow> rows;
  rows.reserve(size());
  for (int i = 0; i < size(); ++i) rows.append(row(i));
  return rows;
}

void SortRoomRows(QList<RoomListRow> &rows, int column, bool descending) {
  // <0, 0 or >0 for the column alone.
  auto compare = [column](const RoomListRow &a, const RoomListRow &b) -> int {
    switch (column) {
      case kSortColumn:
        if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
        [[fallthrough]];
      case kUsersColumn:
        return a.userCount == b.userCount ? 0 : (a.userCount < b.userCount ? -1 : 1);
      default:
        return a.text(column).compare(b.text(column), Qt::CaseInsensitive);
    }
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const RoomListRow &a, const RoomListRow &b) {
    const int c = compare(a, b);
    // Descending turns the sign round instead of negating the result: a negated test would put two
    // equal rows each before the other, which std::stable_sort does not allow. The names below are
    // compared the same way in both directions.
    if (c != 0) return descending ? c > 0 : c < 0;
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
}

}  // namespace rooms
