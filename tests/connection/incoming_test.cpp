/*
 * Checks the parsers that turn server payloads into typed messages. A parse() result carries an
 * optional value and an optional failure, and the tests read the pair: a value alone was applied,
 * a failure alone refused, both together partly applied. Tables of cases cover malformed payloads,
 * the bounds on list records and the bounds on text length, while the other tests follow single
 * messages down to the names, numbers and display texts derived from them.
 */
#include "connection/inbuddies.h"
#include "connection/inmail.h"
#include "connection/inpoker.h"
#include "connection/inprivate.h"
#include "connection/inrooms.h"
#include "connection/insession.h"
#include "connection/wirefields.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// Whether each parser applies, refuses or half-applies a payload, over the
// malformed and edge inputs the messages meet.
TEST(Incoming, RefusesMalformedPayloadsWithoutCrashing) {
  enum Outcome { Apply, Refuse, Partial, Ignore };
  auto outcome = [](const auto &p) {
    // Must be tested before the single cases: with value and failure both set, the next line would
    // already answer Apply.
    if (p.value && p.failure) return Partial;
    if (p.value) return Apply;
    return p.failure ? Refuse : Ignore;
  };
  // Literals are split after a hex escape when the next character is a hex digit, because \x takes
  // every digit that follows: "\x01" "d" written as one literal would be the single escape \x01d.
  // Keep the splits when editing a payload.
  const struct {
    const char *name;
    // The message types have unrelated result types. P wraps each parse() in a lambda that reduces
    // its result to an Outcome, so one table can hold them all.
    std::function<Outcome(QByteArrayView)> parse;
    QByteArray payload;
    // Several rows sit one step outside a range: 256 for a part of a dotted address, 4294967296
    // (2^32) for an address packed into 32 bits, seat 9 where 1 to 8 exist. Refuse and Partial
    // must not be swapped: "True;False" still gives a usable sign-on, while a newer client notice
    // with only "5.0" gives nothing.
    Outcome want;
  } rows[] = {
#define P(T) [&](QByteArrayView b) { return outcome(in::T::parse(b)); }
      {"signed on", P(SessionSignedOn), "True;False;0;1;5;-1;False", Apply},
      {"signed on short", P(SessionSignedOn), "True;False", Partial},
      {"signed on empty", P(SessionSignedOn), "", Partial},
      {"newer client one field", P(SessionNewerClient), "5.0", Refuse},
      {"newer client no link", P(SessionNewerClient), "5.0;6.10", Apply},
      {"details short", P(AccountDetails), "e\x01n", Partial},
      {"nick unknown no ;", P(RegisterNickUnknown), "bob", Refuse},
      {"register ok no :", P(RegisterSucceeded), "bob;pw", Refuse},
      {"register ok no ;", P(RegisterSucceeded), "bob:Welcome", Partial},
      {"inbox bad date", P(MailInboxList),
       "a\x01"
       "1/2/2004 - 1:00:00 AM\x01"
       "b\x01s\x02x\x01nodate\x01"
       "b\x01s",
       Partial},
      {"inbox blank records", P(MailInboxList), "  \x02", Apply},
      {"pruned short", P(MailInboxPruned),
       "a\x01"
       "d",
       Partial},
      {"search short", P(SearchResultList),
       "a\x01"
       "b",
       Partial},
      {"search empty", P(SearchResultList), "", Apply},
      {"invitation two fields", P(RoomInvitation), "Lobby;Ann", Refuse},
      {"invitation empty flag", P(RoomInvitation), "Lobby;Ann;", Apply},
      {"users no ;", P(RoomUsers), "Lobby:Ann", Ignore},
      {"users no :", P(RoomUsers), "Lobby;Ann;", Ignore},
      {"room text two fields", P(RoomText), "Lobby:Ann", Refuse},
      {"own address three parts", P(SessionOwnAddress), "192.168.1", Refuse},
      {"own address 256", P(SessionOwnAddress), "1.2.3.256", Refuse},
      {"flood limit text", P(FloodLimitUpdate), "many", Refuse},
      {"flood limit 0", P(FloodLimitUpdate), "0", Refuse},
      {"flood limit 40000", P(FloodLimitUpdate), "40000", Refuse},
      {"pm no :", P(PmText), "Ann", Refuse},
      {"location online short", P(UserLocation), "+:Ann", Refuse},
      {"location empty", P(UserLocation), "", Refuse},
      {"direct no code", P(DirectNotice), "bob:0", Refuse},
      {"direct bad address", P(DirectNotice), "bob:abc:1:2000", Refuse},
      {"direct address too large", P(DirectNotice), "bob:4294967296:1:2000", Refuse},
      {"direct offer no port", P(DirectNotice), "bob:1:1", Refuse},
      {"direct unknown code", P(DirectNotice), "bob:0:6:0", Apply},
      {"buddy status short", P(BuddyStatusChanged), "u;bob;True", Partial},
      {"buddy status empty", P(BuddyStatusChanged), "", Partial},
      {"away true no text", P(AwayChanged), "True", Refuse},
      {"away false no text", P(AwayChanged), "False", Apply},
      {"away lower case", P(AwayChanged), "true;x", Apply},
      {"away empty", P(AwayChanged), "", Refuse},
      {"table opened short", P(TableOpened),
       "Fun\x01"
       "d",
       Refuse},
      {"table opened bad seat", P(TableOpened),
       "Fun\x01"
       "d\x01"
       "a\x02"
       "1\x02"
       "5\x02True\x03  \x01x\x01"
       "0\x01"
       "0",
       Partial},
      {"seat outside 1-8", P(TableSeatUpdate),
       "a\x02"
       "9\x02"
       "5\x02True\x01"
       "Fun",
       Partial},
      {"listing bad flag", P(TableListing),
       "3\x01"
       "Fun\x01\x01maybe",
       Partial},
      {"dealt bad card", P(TableDealt),
       "Fun\x01x\x01"
       "2\x01"
       "0\x01"
       "3",
       Apply},
      {"dealt no table", P(TableDealt), "", Refuse},
      {"board stage 4", P(TableBoard),
       "Fun\x01"
       "4",
       Apply},
      {"board flop short", P(TableBoard),
       "Fun\x01"
       "1\x01"
       "5",
       Refuse},
      {"board no stage", P(TableBoard), "Fun", Refuse},
      {"pot text", P(TablePot), "Fun\x01lots", Refuse},
      {"turn short", P(TableTurn),
       "Fun\x01"
       "3\x01"
       "0",
       Refuse},
      {"invitation code 1 separators", P(TableInvitation),
       "Fun\x01"
       "ann\x01True",
       Refuse},
#undef P
  };
  for (const auto &r : rows) EXPECT_EQ(r.parse(r.payload), r.want) << r.name;
}

namespace {

// How many records a list parser gave, and whether it reported a cut.
struct ListRead {
  qsizetype records = -1;  // -1: refused
  bool cut = false;
};

// Builds a reader from a pointer to the message's list member; Msg and List are deduced from it,
// so messages with different record types fit one table. Any failure that comes with a value
// counts as a cut. A refused payload gives the default ListRead, whose -1 cannot be mistaken for
// an empty list.
template <typename Msg, typename List>
std::function<ListRead(QByteArrayView)> listReader(List Msg::*records) {
  return [records](QByteArrayView payload) {
    const auto p = Msg::parse(payload);
    return p.value ? ListRead{((*p.value).*records).size(), p.failure.has_value()} : ListRead{};
  };
}

}  // namespace

// A list message brings in at most wire::kMaxListRecords records: the ones
// before the cut apply, and the cut is reported; a list of exactly that many
// is whole, however it ends.
TEST(Incoming, ListsTakeTheirFirstRecordsUpToTheBound) {
  const int most = wire::kMaxListRecords;
  const struct {
    const char *name;
    // head is written once, before the first record; it stays empty for messages that are nothing
    // but a list. The records of a payload are all identical, so the expected counts also show
    // that repeated entries are kept and not merged.
    QByteArray head, record;
    char separator;
    std::function<ListRead(QByteArrayView)> parse;
  } lists[] = {
      {"room list",
       {},
       "3\x01Room\x01"
       "False\x01topic\x01True",
       '\x02',
       listReader(&in::RoomListing::entries)},
      {"room users", "Lobby:", "@Crowd", ';', listReader(&in::RoomUsers::names)},
      {"roster", {}, "Friends.Buddy", ':', listReader(&in::BuddyRoster::entries)},
      {"presence",
       {},
       "+;Friends.Buddy;False;True;False;1.0;",
       ':',
       listReader(&in::BuddyStatusChanged::records)},
      {"inbox",
       {},
       "Ann\x01"
       "1/2/2004 - 1:00:00 AM\x01"
       "body\x01subject",
       '\x02',
       listReader(&in::MailInboxList::mails)},
      {"pruned",
       {},
       "Ann\x01"
       "1/2/2004 - 1:00:00 AM\x01subject",
       '\x02',
       listReader(&in::MailInboxPruned::mails)},
      {"search",
       {},
       "Ann\x01"
       "e\x01w\x01l\x01s\x01g\x01r\x01x",
       '\x02',
       listReader(&in::SearchResultList::members)},
      {"tables",
       {},
       "2\x01Table\x01"
       "d\x01"
       "False",
       '\x02',
       listReader(&in::TableListing::rows)},
      {"location", "+:Ann:", "Room", ';', listReader(&in::UserLocation::rooms)},
  };
  // The first two sizes hold exactly the bound, so a closing separator must not count as one more
  // record. The third is the smallest list that is cut, and the last one goes far past the bound.
  const struct {
    int records;
    bool lastSeparator;
    qsizetype taken;
    bool cut;
  } sizes[] = {{most, true, most, false},
               {most, false, most, false},
               {most + 1, false, most, true},
               {3 * most, true, most, true}};
  for (const auto &l : lists) {
    for (const auto &size : sizes) {
      QByteArray payload = l.head;
      for (int i = 0; i < size.records; ++i) {
        payload += l.record;
        // Separators go between records, and after the last one only on request: two records r
        // give "r;r" without lastSeparator and "r;r;" with it.
        if (i + 1 < size.records || size.lastSeparator) payload += l.separator;
      }
      const ListRead read = l.parse(payload);
      EXPECT_EQ(read.records, size.taken) << l.name << " " << size.records;
      EXPECT_EQ(read.cut, size.cut) << l.name << " " << size.records;
    }
  }
}

TEST(Incoming, FieldsKeepTheirSeparatorsPastTheLimit) {
  // The last field takes the rest of the payload, whatever separators it holds. Here the first two
  // colons end the room and the sender, and the third stays in the text.
  const auto text = in::RoomText::parse("Lobby:**ChanHost:Welcome: enjoy").value.value();
  EXPECT_EQ(text.text, "Welcome: enjoy");
  EXPECT_TRUE(text.fromServer());
  // The sender is matched by case: the same name in lower case is an ordinary sender, not the
  // server.
  EXPECT_FALSE(in::RoomText::parse("Lobby:**chanhost:hi").value->fromServer());
  EXPECT_EQ(in::PmText::parse("Ann:see you: at 5").value->text, "see you: at 5");
  EXPECT_EQ(in::ProfileContent::parse("Ann:<a href=x:y>").value->html, "<a href=x:y>");
  EXPECT_EQ(in::SessionNewerClient::parse("5.0;6.10;http://x/a;b").value->link, "http://x/a;b");
  EXPECT_EQ(in::AccountDetails::parse("e\x01n\x01w\x01more").value->website, "w\x01more");
  // The first colon ends the credentials, leaving "Bob;p;w", and the first semicolon in those ends
  // the nick. The password therefore keeps its own semicolon and the message its own colon.
  const auto reg = in::RegisterSucceeded::parse("Bob;p;w:Hello: you").value.value();
  EXPECT_EQ(reg.credentials->nick, "Bob");
  EXPECT_EQ(reg.credentials->password, "p;w");
  EXPECT_EQ(reg.message, "Hello: you");
  EXPECT_EQ(in::AwayChanged::parse("True;At lunch; back soon").value->awayText, "At lunch; back soon");
  // The length is given because the payload holds NUL bytes: 3 + 1 + 3 + 1 + 4 = 12. Without it
  // QByteArray would stop at the first NUL and hold only "Fun".
  EXPECT_EQ(in::TableInvitation::parse(QByteArray("Fun\0ann\0True", 12)).value->isProtected(), true);
}

TEST(Incoming, SignedOnRightsReadAsTruthValues) {
  // The flags mix words with numbers, 5 and -1 among them, and the accessors turn them into plain
  // booleans. The eighth field does not raise count, which stays at 7.
  const auto m = in::SessionSignedOn::parse("True;False;0;1;5;-1;False;extra").value.value();
  EXPECT_EQ(m.count, 7);
  EXPECT_FALSE(m.canHideAds());
  EXPECT_TRUE(m.canChanBan());
  EXPECT_TRUE(m.canBan());
  EXPECT_TRUE(m.canSuspend());
}

TEST(Incoming, MailSortKeysAscendInTimeOrder) {
  // The date is month/day/year and the key is year, month, day and 24-hour time, padded to a fixed
  // width so that comparing strings compares times. 12:30 AM becomes 003000, 12:00 PM stays 120000
  // and 1:05:09 PM becomes 130509. A lower case "pm" does not add the twelve hours, so the last
  // row is sorted as morning.
  const struct {
    const char *date, *key;
  } rows[] = {{"1/2/2004 - 12:30:00 AM", "20040102003000"},
              {"1/2/2004 - 11:59:59 AM", "20040102115959"},
              {"1/2/2004 - 12:00:00 PM", "20040102120000"},
              {"3/7/2004 - 1:05:09 PM", "20040307130509"},
              {"3/7/2004 - 1:05:09 pm", "20040307010509"}};
  for (const auto &r : rows) EXPECT_EQ(in::MailSortKey(QString::fromLatin1(r.date)), r.key) << r.date;
  // The " - " between date and time is required, and the hour must be a number; otherwise there is
  // no key at all.
  EXPECT_FALSE(in::MailSortKey("3/7/2004 1:05:09 PM"));
  EXPECT_FALSE(in::MailSortKey("3/7/2004 - x:05:09 PM"));
}

TEST(Incoming, RoomListingRecords) {
  // Empty records are skipped; a fifth field keeps any further separator.
  const auto m = in::RoomListing::parse(
                     "\x02"
                     "12\x01"
                     "Den\x01True\x01<b>t</b>: x\x01"
                     "False\x02\x02"
                     "0\x01"
                     "Caf\xe9\x01"
                     "False\x01\x01True\x01more\x02")
                     .value.value();
  ASSERT_EQ(m.entries.size(), 2);
  EXPECT_EQ(m.entries[0].userCount, "12");
  EXPECT_EQ(m.entries[0].name, "Den");
  EXPECT_EQ(m.entries[0].protectedFlag, "True");
  EXPECT_EQ(m.entries[0].topic, "<b>t</b>: x");
  EXPECT_EQ(m.entries[0].memberCreated, "False");
  // The name arrives with the single byte E9, which is not valid UTF-8 on its own, so the parser
  // has to decode a one-byte character set to get the accented letter.
  EXPECT_EQ(m.entries[1].name, QString::fromUtf8("Caf\u00e9"));
  EXPECT_EQ(m.entries[1].topic, "");
  EXPECT_EQ(m.entries[1].memberCreated, "True\x01more");
  // A payload without records is applied as an empty list. The value() call would throw on a
  // refusal, so this loop also tells the two apart.
  for (const char *empty : {"", "\x02", "\x02\x02\x02"})
    EXPECT_TRUE(in::RoomListing::parse(empty).value.value().entries.isEmpty()) << empty;
  const auto short_ = in::RoomListing::parse(
                          "3\x01"
                          "Den")
                          .value.value();
  ASSERT_EQ(short_.entries.size(), 1);
  EXPECT_EQ(short_.entries[0].name, "Den");
  EXPECT_EQ(short_.entries[0].protectedFlag, "") << "missing fields read as empty";
}

TEST(Incoming, RoomUsersAndRanks) {
  const auto m = in::RoomUsers::parse(
                     "Lobby:@\xb3"
                     "Boss;@Mod;Ann;;")
                     .value.value();
  EXPECT_EQ(m.room, "Lobby");
  // The two closing semicolons add no empty names. The names keep their rank prefix, which
  // levelOf() needs below.
  ASSERT_EQ(m.names.size(), 3);
  // The rank is read from the prefix: no @ gives 1, @ alone 2, and @ followed by a Latin-1
  // superscript one, two or three gives 3, 4 or 5. The bytes do not ascend with the rank: B9 is
  // superscript one, B2 is two and B3 is three.
  EXPECT_EQ(in::RoomUsers::levelOf(m.names[0]), 5);
  EXPECT_EQ(in::RoomUsers::levelOf(m.names[1]), 2);
  EXPECT_EQ(in::RoomUsers::levelOf(m.names[2]), 1);
  EXPECT_EQ(in::RoomUsers::levelOf(QString::fromLatin1("@\xb2x")), 4);
  EXPECT_EQ(in::RoomUsers::levelOf(QString::fromLatin1("@\xb9x")), 3);
}

TEST(Incoming, LocationBoxTexts) {
  // Each semicolon shows up as a line break, so "Lobby;Games;" ends with one and "Lobby" does not.
  // An online user needs the second colon even with no rooms, since "+:Ann" is refused in the
  // first table, while "-:Ann" is complete.
  const struct {
    const char *payload, *text;
  } rows[] = {{"+:Ann:Lobby;Games;", "User Ann is Online in channel(s): \r\n - Lobby\r\n - Games\r\n"},
              {"+:Ann:Lobby", "User Ann is Online in channel(s): \r\n - Lobby"},
              {"+:Ann:", "User Ann is Online but not in a channel"},
              {"-:Ann", "User Ann is Offline"}};
  for (const auto &r : rows) {
    const auto m = in::UserLocation::parse(r.payload).value.value();
    EXPECT_EQ(m.boxText(), r.text) << r.payload;
    EXPECT_EQ(m.boxTitle(), "User: Ann");
  }
  // Rooms past what the box shows, the first of them longer than the box
  // or not: the box holds its bound, the rooms are all there.
  const QByteArray longRoom(5000, 'r');
  // The expected text is built first and then cut with left(), so the bound covers the heading and
  // the bullets as well as the names. It leaves out whatever follows the long room, which is right
  // only while kMostShort is less than the heading plus 5000 characters.
  const struct {
    QByteArray rooms;
    QString text;
  } longer[] = {
      {longRoom + ";Games;",
       (QStringLiteral("User Ann is Online in channel(s): \r\n - ") + QString(5000, u'r'))
           .left(wire::kMostShort)},
      {"Lobby;" + longRoom + ';',
       (QStringLiteral("User Ann is Online in channel(s): \r\n - Lobby\r\n - ") + QString(5000, u'r'))
           .left(wire::kMostShort)},
  };
  for (const auto &r : longer) {
    const auto m = in::UserLocation::parse("+:Ann:" + r.rooms).value.value();
    EXPECT_EQ(m.boxText(), r.text) << r.rooms.left(10).constData();
    // The cut belongs to the box text alone; the parsed list still has both rooms.
    EXPECT_EQ(m.rooms.size(), 2);
  }
}

TEST(Incoming, DirectOffersCarryTheDottedAddress) {
  // The address is a decimal 32-bit number with the first part in the highest byte: 192 * 2^24 +
  // 168 * 2^16 + 1 * 2^8 + 1 = 3232235777. The port is appended after a colon.
  const struct {
    const char *payload, *address;
  } rows[] = {{"bob:3232235777:1:2000", "192.168.1.1:2000"},
              {"bob:0:1:2000", "0.0.0.0:2000"},
              {"bob:4294967295:1:2000", "255.255.255.255:2000"}};
  for (const auto &r : rows) EXPECT_EQ(in::DirectNotice::parse(r.payload).value->peerAddress, r.address);
  // With code 3 the rest of the payload is the reason, so "a:b" keeps its colon.
  EXPECT_EQ(in::DirectNotice::parse("bob:0:3:a:b").value->errorText(),
            "** Error: Your Buddy Could NOT Connect Because: (a:b) **");
  EXPECT_EQ(in::PmTyping::parse("Ann:1").value->statusText(), "Typing Status: (Typing..)");
  EXPECT_EQ(in::PmTyping::parse("Ann:9").value->statusText(), "");
}

TEST(Incoming, DirectNoticesCarryTheSendersAddressWhateverTheCode) {
  // Only an offer depends on its address: "abc" with code 1 is refused in the first table, but
  // with code 5 the notice applies and the address is just empty. Unlike peerAddress,
  // senderAddress has no port.
  const struct {
    const char *payload, *address;
  } rows[] = {{"bob:2130706433:5:0", "127.0.0.1"},
              {"bob:3232235777:1:2000", "192.168.1.1"},
              {"bob:abc:5:0", ""},
              {"bob:4294967296:4:0", ""}};
  for (const auto &r : rows)
    EXPECT_EQ(in::DirectNotice::parse(r.payload).value->senderAddress, r.address) << r.payload;
}

TEST(Incoming, BuddyListsAndStatus) {
  // The first dot parts group from nick, so "Friends.a.b" is the nick "a.b", and "bob" without a
  // dot falls into the group "Buddies". ".x" and "y.", with one side empty, are dropped, which
  // leaves three entries.
  const auto roster = in::BuddyRoster::parse("bob:Friends.ann:Friends.a.b:.x:y.:").value.value();
  ASSERT_EQ(roster.entries.size(), 3);
  EXPECT_EQ(roster.entries[0].group, "Buddies");
  EXPECT_EQ(roster.entries[2].nick, "a.b");
  // A payload with no colon at all applies but gives no entries, although the last record of a
  // longer list counts without its closing colon, as the bound test shows.
  EXPECT_TRUE(in::BuddyRoster::parse("bob").value->entries.isEmpty());

  // Colons part the records here, so the one in "3:30" ends bob's record early. His text becomes
  // "back at 3", and the leftover "30" is too short to be a record, hence a value together with a
  // failure.
  const auto list = in::BuddyStatusChanged::parse("u;bob;True;False;False;1.0;back at 3:30");
  ASSERT_TRUE(list.value && list.failure);
  EXPECT_TRUE(list.value->quiet);
  ASSERT_EQ(list.value->records.size(), 1);
  EXPECT_EQ(list.value->records[0].awayText, "back at 3");
  EXPECT_FALSE(in::BuddyStatusChanged::parse("+;bob;F;F;F;1;x").value->quiet);

  const QString az = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
  // The text is broken after 20 characters and the second line is indented by two spaces: a to t,
  // then u to z.
  EXPECT_EQ(in::BuddyStatusChanged::wrapAwayText(az), "abcdefghijklmnopqrst\r\n  uvwxyz");
  // There are at most two lines of 20 characters, so of 50 characters the last 10 are dropped.
  EXPECT_EQ(in::BuddyStatusChanged::wrapAwayText(QString(50, u'x')),
            QString(20, u'x') + "\r\n  " + QString(20, u'x'));
  EXPECT_EQ(in::BuddyStatusChanged::wrapAwayText("short"), "short");
}

// The turn seat of a table snapshot: a seat the table has, or none; a seat
// below 0 or past 8 is refused and marks no seat, the seats before it still
// drawn.
TEST(Incoming, TableOpenedTurnSeatIsRangeChecked) {
  const struct {
    const char *turn;
    int seat;
    // Needed besides the seat, because 0 is also the valid answer for no seat: "0" and "-1" both
    // give turnSeat 0, and only the failure tells them apart.
    bool refused;
  } rows[] = {{"3", 3, false},     {"8", 8, false}, {"0", 0, false},    {"-1", 0, true},   {"-5", 0, true},
              {"-70000", 0, true}, {"9", 0, true},  {"32767", 0, true}, {"70000", 0, true}};
  for (const auto &r : rows) {
    const auto p = in::TableOpened::parse(QByteArray("Fun\x01"
                                                     "d\x01"
                                                     "a\x02"
                                                     "1\x02"
                                                     "5\x02True\x01x\x01"
                                                     "0\x01") +
                                          r.turn);
    ASSERT_TRUE(p.value) << r.turn;
    EXPECT_EQ(p.value->turnSeat, r.seat) << r.turn;
    EXPECT_EQ(p.value->seats.size(), 1) << r.turn;
    EXPECT_EQ(p.failure.has_value(), r.refused) << r.turn;
  }
}

TEST(Incoming, PokerFieldsAndSeats) {
  // \x03 parts the seats, \x02 the fields of a seat, and \x01 the seat list from the table name.
  // The doubled \x03 makes an empty seat, which is skipped.
  const auto seats = in::TableSeatUpdate::parse(
                         "Ace9\x02"
                         "3\x02"
                         "1500\x02True\x03\x03"
                         "bo\x02"
                         "4\x02"
                         "12.7\x02"
                         "0\x01"
                         "Fun Table")
                         .value.value();
  EXPECT_EQ(seats.table, "Fun Table");
  ASSERT_EQ(seats.seats.size(), 2);
  EXPECT_EQ(seats.seats[0].seat, 3);
  EXPECT_EQ(seats.seats[0].cash, 1500);
  EXPECT_EQ(seats.seats[1].cash, 12);
  EXPECT_FALSE(seats.seats[1].inHand);

  const auto opened = in::TableOpened::parse(
                          "Fun\x01"
                          "desc\x01"
                          "a\x02"
                          "1\x02"
                          "5\x02True\x01x\x01"
                          "100\x01"
                          "3")
                          .value.value();
  EXPECT_EQ(opened.turnSeat, 3);
  EXPECT_EQ(opened.pot, 100);
  // The card field "x" is not a number, so the message applies without a deal. The same payload
  // with 1 in that place has one, and its last field is the dealer's seat.
  EXPECT_FALSE(in::TableDealt::parse("Fun\x01x\x01"
                                     "2\x01"
                                     "0\x01"
                                     "3")
                   .value->deal);
  EXPECT_EQ(in::TableDealt::parse("Fun\x01"
                                  "1\x01"
                                  "2\x01"
                                  "0\x01"
                                  "3")
                .value->deal->dealerSeat,
            3);
  // -2.5 becomes -3, where cutting off the fraction would give -2. Together with the cash of 12.7
  // read as 12 above, this fits rounding down, not rounding to the nearest number.
  EXPECT_EQ(in::TableBetShown::parse("Fun\x01-2.5\x01"
                                     "ann\x01raise")
                .value->amount,
            -3);
  EXPECT_EQ(in::TableCash::parse("Fun\x01ignored\x01"
                                 "200\x01"
                                 "2")
                .value->seat,
            2);
  const auto listing = in::TableListing::parse(
                           "8\x01"
                           "Fun\x01\x01"
                           "False\x02\x02"
                           "5\x01"
                           "Den\x01"
                           "d\x01True")
                           .value.value();
  // The empty record between the two \x02 is skipped and does not become a blank row.
  ASSERT_EQ(listing.rows.size(), 2);
  EXPECT_EQ(listing.rows[0].players, 8);
  EXPECT_TRUE(listing.rows[1].isProtected);
}

namespace {

struct TextRead {
  std::optional<QString> text;  // none: refused
  bool reported = false;
};

// Does for a single QString member what listReader does for lists. A refusal is returned as
// reported with no text, so a row that expects a refusal is decided by the missing text.
template <typename Msg>
std::function<TextRead(QByteArrayView)> textReader(QString Msg::*field) {
  return [field](QByteArrayView payload) {
    const auto p = Msg::parse(payload);
    return p.value ? TextRead{(*p.value).*field, p.failure.has_value()} : TextRead{std::nullopt, true};
  };
}

}  // namespace

// A text longer than its bound is cut there and the message applied with
// the cut reported; a name longer than its bound refuses the message.
TEST(Incoming, TextsAreCutAtTheirBoundAndLongNamesAreRefused) {
  const struct {
    const char *name;
    // head and tail surround the tested field, so it can stand at the start, in the middle or at
    // the end of a payload. They supply the other fields the parser needs; otherwise a failure
    // could come from a missing field and not from the length.
    QByteArray head, tail;
    qsizetype most;
    bool refused;  // past the bound: refused rather than cut
    std::function<TextRead(QByteArrayView)> parse;
  } fields[] = {
      {"profile", "Ann:", {}, wire::kMostProfile, false, textReader(&in::ProfileContent::html)},
      {"own profile", {}, {}, wire::kMostProfile, false, textReader(&in::ProfileOwnText::text)},
      {"message of the day", {}, {}, wire::kMostPage, false, textReader(&in::SessionMotd::text)},
      {"ads", {}, {}, wire::kMostPage, false, textReader(&in::SessionAdBanner::text)},
      {"console", {}, {}, wire::kMostReply, false, textReader(&in::ConsoleReply::text)},
      {"room line", "Lobby:Ann:", {}, wire::kMostLine, false, textReader(&in::RoomText::text)},
      {"private message", "Ann:", {}, wire::kMostLine, false, textReader(&in::PmText::text)},
      {"table line",
       "T\x01"
       "Ann\x01",
       {},
       wire::kMostLine,
       false,
       textReader(&in::TableText::text)},
      {"winner", "T\x01", {}, wire::kMostWinner, false, textReader(&in::TableWinner::text)},
      {"online count", {}, {}, wire::kMostShort, false, textReader(&in::SessionOnlineCount::text)},
      {"attention", {}, {}, wire::kMostShort, false, textReader(&in::NoticeAttention::text)},
      {"away text", "True;", {}, wire::kMostShort, false, textReader(&in::AwayChanged::awayText)},
      {"table description", "T\x01",
       "\x01\x01\x01"
       "0\x01"
       "0",
       wire::kMostShort, false, textReader(&in::TableOpened::description)},
      {"conversation nick", {}, ":hi", wire::kMostName, true, textReader(&in::PmText::nick)},
      {"profile nick", {}, ":page", wire::kMostName, true, textReader(&in::ProfileContent::nick)},
      {"room joined", {}, {}, wire::kMostName, true, textReader(&in::RoomJoined::text)},
      {"room of a line", {}, ":Ann:hi", wire::kMostName, true, textReader(&in::RoomText::room)},
      {"table opened",
       {},
       "\x01"
       "d\x01\x01\x01"
       "0\x01"
       "0",
       wire::kMostName,
       true,
       textReader(&in::TableOpened::table)},
      {"stored password", {}, {}, wire::kMostName, true, textReader(&in::AccountStoredPassword::text)},
  };
  for (const auto &f : fields) {
    const QByteArray atBound(f.most, 'x');
    const TextRead whole = f.parse(f.head + atBound + f.tail);
    // An assertion, since the next line dereferences the text. It ends the whole test, so the rows
    // after a failing one are not run.
    ASSERT_TRUE(whole.text) << f.name;
    EXPECT_EQ(whole.text->size(), f.most) << f.name;
    EXPECT_FALSE(whole.reported) << f.name;

    // One character past the bound, and a different one: were the bound 3, "xxxy" has to give
    // "xxx", while a cut at the wrong end would give "xxy" and be caught.
    const TextRead past = f.parse(f.head + atBound + 'y' + f.tail);
    EXPECT_TRUE(past.reported) << f.name;
    if (f.refused) {
      EXPECT_FALSE(past.text) << f.name;
    } else {
      ASSERT_TRUE(past.text) << f.name;
      EXPECT_EQ(*past.text, QString(f.most, u'x')) << f.name;
    }
  }
}
