/*
 * Checks how records of the room listing become rows and how those rows are sorted. A record gives
 * a row its kind, icon and sort key, and SortRoomRows then orders a list in place by one column,
 * with a flag for descending. The key carries the default order: its first digit is the group of
 * the room and the rest is the user count. The last test runs the whole path, from the bytes of a
 * listing to finished rows.
 */
#include "rooms/roomlist.h"

#include <gtest/gtest.h>

using rooms::RoomIcon;
using rooms::RoomListRow;

namespace {

// Builds a row from a record in the order count, name, protected, topic, member. The topic comes
// last among the parameters so that it can be left out.
RoomListRow row(const QString &count, const QString &name, const char *isProtected, const char *member,
                const QString &topic = {}) {
  return RoomListRow::from({count, name, QLatin1String(isProtected), topic, QLatin1String(member)});
}

QStringList names(const QList<RoomListRow> &rows) {
  QStringList out;
  for (const RoomListRow &r : rows) out << r.name;
  return out;
}

}  // namespace

// The key is a group digit and the count padded to three digits: an open public room with 12 users
// gives 9 and 012, so "9012", while 1234 users give "91234". Protected rooms take 2 to 5 and open
// ones 6 to 9; within each half, occupied groups rank above empty ones, and public above member
// rooms. A count of "x" or "-4" is treated as 0.
TEST(RoomList, KindIconAndKeyOfEveryCombination) {
  const struct {
    const char *count, *isProtected, *member, *kind;
    RoomIcon icon;
    const char *key;
  } cases[] = {
      {"12", "True", "True", "*User* Occupied", RoomIcon::Protected, "4012"},
      {"3", "False", "True", "User Occupied", RoomIcon::MemberRoom, "8003"},
      {"123", "True", "False", "*Public* Occupied", RoomIcon::Protected, "5123"},
      {"12", "False", "False", "Public Occupied", RoomIcon::OccupiedPublic, "9012"},
      {"0", "True", "True", "*User* Empty", RoomIcon::Protected, "2000"},
      {"0", "False", "True", "User Empty", RoomIcon::MemberRoom, "6000"},
      {"0", "True", "False", "*Public* Empty", RoomIcon::Protected, "3000"},
      {"0", "False", "False", "Public Empty", RoomIcon::EmptyPublic, "7000"},
      {"1234", "False", "False", "Public Occupied", RoomIcon::OccupiedPublic, "91234"},
      // Flags the server might spell otherwise, and counts that are no number.
      {"5", "true", "-1", "*User* Occupied", RoomIcon::Protected, "4005"},
      {"x", "yes", "", "Public Empty", RoomIcon::EmptyPublic, "7000"},
      {"-4", "False", "False", "Public Empty", RoomIcon::EmptyPublic, "7000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.count) + " " + c.isProtected + " " + c.member);
    const RoomListRow r = row(QLatin1String(c.count), QStringLiteral("Den"), c.isProtected, c.member);
    EXPECT_EQ(r.kind, QLatin1String(c.kind));
    EXPECT_EQ(r.icon, c.icon);
    EXPECT_EQ(r.sortKey, QLatin1String(c.key));
    EXPECT_EQ(r.users, QLatin1String(c.count)) << "the count shows as received";
  }
}

TEST(RoomList, ColumnsShowTheRecord) {
  const RoomListRow r = row("7", "Den", "False", "True", "<b>our</b> den");
  EXPECT_EQ(r.text(rooms::kUsersColumn), "7");
  EXPECT_EQ(r.text(rooms::kNameColumn), "Den");
  EXPECT_EQ(r.text(rooms::kTopicColumn), "<b>our</b> den");
  EXPECT_EQ(r.text(rooms::kTypeColumn), "User Occupied");
  EXPECT_EQ(r.text(rooms::kSortColumn), "8007");
}

// Keys have to compare as numbers. Huge has 91000 and Busy 9150; compared as text, Busy would come
// first, since its third character 5 is greater than 0. Locked, with 5002, falls below the empty
// open rooms at 7000 and 6000.
TEST(RoomList, DefaultOrderGroupsRoomsAndCountsUsersAsNumbers) {
  QList<RoomListRow> rows = {
      row("0", "EmptyMember", "False", "True"),  row("150", "Busy", "False", "False"),
      row("1000", "Huge", "False", "False"),     row("9", "Nine", "False", "False"),
      row("10", "Ten", "False", "False"),        row("2", "Locked", "True", "False"),
      row("0", "EmptyPublic", "False", "False"), row("4", "MemberTalk", "False", "True"),
      row("0", "LockedEmpty", "True", "True"),   row("100", "Hundred", "False", "False"),
  };
  rooms::SortRoomRows(rows, rooms::kSortColumn, true);
  EXPECT_EQ(names(rows), QStringList({"Huge", "Busy", "Hundred", "Ten", "Nine", "MemberTalk", "EmptyPublic",
                                      "EmptyMember", "Locked", "LockedEmpty"}));
  rooms::SortRoomRows(rows, rooms::kSortColumn, false);
  EXPECT_EQ(names(rows).first(), "LockedEmpty") << "ascending: protected empty member rooms on top";
  EXPECT_EQ(names(rows).last(), "Huge");
}

// The same list is sorted again and again, so each call starts from the order the one before left.
// Descending must not simply be ascending read backwards: beta and Gamma both have 10 users and
// keep their order both ways.
TEST(RoomList, ColumnSortsAndTies) {
  QList<RoomListRow> rows = {
      row("10", "beta", "False", "False", "Zeta"), row("9", "Alpha", "False", "False", "alpha"),
      row("10", "Gamma", "False", "False", "mid"), row("1000", "delta", "False", "False", "Mid")};
  rooms::SortRoomRows(rows, rooms::kUsersColumn, false);
  EXPECT_EQ(names(rows), QStringList({"Alpha", "beta", "Gamma", "delta"})) << "9 before 10, 10 before 1000";
  rooms::SortRoomRows(rows, rooms::kUsersColumn, true);
  EXPECT_EQ(names(rows), QStringList({"delta", "beta", "Gamma", "Alpha"})) << "equal counts keep A to Z";
  rooms::SortRoomRows(rows, rooms::kNameColumn, false);
  EXPECT_EQ(names(rows), QStringList({"Alpha", "beta", "delta", "Gamma"})) << "letter case aside";
  rooms::SortRoomRows(rows, rooms::kTopicColumn, true);
  EXPECT_EQ(names(rows), QStringList({"beta", "delta", "Gamma", "Alpha"}));
}

TEST(RoomList, RowsOfAListing) {
  // Byte 1 separates fields and byte 2 ends a record; the doubled byte 2 leaves an empty record,
  // which must not become a row. The literal is split because a hex escape takes in all hex digits
  // that follow: the F of "False", the D of "Den" or the 3 would otherwise become part of it.
  const auto listing = in::RoomListing::parse(
                           "0\x01Lobby\x01"
                           "False\x01Welcome\x01"
                           "False\x02\x02"
                           "3\x01"
                           "Den\x01True\x01t\x01True\x02")
                           .value.value();
  const QList<RoomListRow> rows = rooms::RoomListRows(listing);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].kind, "Public Empty");
  EXPECT_EQ(rows[1].kind, "*User* Occupied");
  EXPECT_EQ(rows[1].icon, RoomIcon::Protected);
}
