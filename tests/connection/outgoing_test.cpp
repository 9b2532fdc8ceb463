/*
 * Pins the wire form of outgoing messages. Each row calls one builder and gives the type, subtype
 * and exact payload it must produce, so a changed separator, field order or character encoding
 * fails here.
 */
#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

TEST(Outgoing, EveryMessageHasItsPairAndExactBytes) {
  // The fields are positional. The three after the homepage are day, month and year, which the
  // payload joins with backslashes into one field: 7\3\1980.
  out::Registration reg{"bob", "pw", "b@x.org", "DSL",  "Bob",    "Smith", "http://b",
                        "7",   "3",  "1980",    "Male", "Friend", "ann",   "Here"};
  const struct {
    // Optional parts are not treated alike. Joining a room without a password sends just "Lobby",
    // but creating one keeps the empty field, as in "Den::", so that the topic stays third. Topics
    // lose their outer spaces and keep inner colons and line breaks.
    OutMessage m;
    // One pair can serve several builders: 1/4 carries the hello with either version, and 7/6
    // carries the poker actions, told apart by the leading number in the payload.
    int type, subtype;
    QByteArray payload;
  } rows[] = {
      {out::SessionLogin("bob", "p:w"), 1, 1, "bob:p:w"},
      {out::AccountFormatNick("BoB"), 1, 2, "BoB"},
      {out::AccountChangePassword("old", "new"), 1, 3, "old;new"},
      {out::SessionHello(), 1, 4, "6.1.0"},
      {out::SessionHello("2.0.15"), 1, 4, "2.0.15"},
      {out::SessionAdAck(), 1, 5, "OK"},
      {out::SessionSignUpHello(), 1, 6, "6.1.0"},
      {out::AccountUpdateDetails("e", "n", "w"), 1, 7, "e\x01n\x01w"},
      {out::AccountGetDetails(), 1, 8, "get"},
      {out::RoomLeaveAll(), 1, 9, "leaveall"},
      {out::SessionPong(), 1, 10, "Pong"},
      {out::MailGetInbox(), 1, 11, "Mail-Recv"},
      {out::MailPost({"a", "b", "c"}, "hi\r\nthere", "s"), 1, 12,
       "a\x01hi<br>there\x01s\x02"
       "b\x01hi<br>there\x01s\x02"
       "c\x01hi<br>there\x01s\x02"},
      {out::MailDelete({{"ann", "3/7/2004 - 1:05:09 PM", "re"}}), 1, 13,
       "ann\x01"
       "3/7/2004 - 1:05:09 PM\x01re\x02"},
      {out::SessionCommand("/away lunch"), 2, 1, "/away lunch"},
      {out::RegisterSubmit(reg), 3, 1,
       "bob\x01pw\x01"
       "b@x.org\x01"
       "DSL\x01"
       "Bob\x01Smith\x01http://b\x01"
       "7\\3\\1980\x01Male\x01"
       "Friend\x01"
       "ann\x01Here"},
      {out::SearchMembers("Username", "bo"), 6, 1,
       "Username\x01"
       "bo"},
      {out::RoomGetList(), 2, 2, "Get"},
      {out::RoomInvite("ann", "Lobby"), 2, 3, "ann;Lobby"},
      {out::RoomJoin("Lobby"), 2, 4, "Lobby"},
      {out::RoomJoin("Den", "pw"), 2, 4, "Den:pw"},
      {out::RoomCreate("Den", "pw", "  our topic  "), 2, 5, "Den:pw:our topic"},
      {out::RoomCreate("Den", "", " a: b\r\nc "), 2, 5, "Den::a: b\r\nc"},
      {out::RoomCreate("Caf\u00e9s", "p:w", "\u20ac"), 2, 5, "Caf\xe9s:p:w:\x80"},
      {out::RoomLeave("Lobby"), 2, 6, "Lobby"},
      {out::RoomSay("Lobby", "at 5:30 ok"), 2, 7, "Lobby:at 5:30 ok"},
      {out::PmSend("ann", "caf\u00e9 \u20ac \u4e2d"), 2, 8, "ann:caf\xe9 \x80 ?"},
      {out::UserLocate("ann"), 2, 9, "ann"},
      {out::ProfileSave("line1\r\nline2"), 2, 10, "line1\r\nline2"},
      {out::ProfileGet("ann"), 2, 11, "ann"},
      {out::BuddySaveList({{"Buddies", "ann"}, {"Work", "joe"}}), 2, 13, "Buddies.ann:Work.joe:"},
      {out::BuddySaveList({}), 2, 13, ""},
      {out::BuddyAdd("ann"), 2, 14, "ann"},
      {out::DirectSignal("ann", out::LinkCode::Offer, "2000"), 2, 15, "ann:1:2000"},
      {out::DirectSignal("ann", out::LinkCode::Cancel), 2, 15, "ann:2:0"},
      {out::PmSendTyping("ann", out::TypingCode::Entered), 2, 16, "ann:4"},
      {out::TableCreate("Fun", "", " big pots "), 7, 1,
       "Fun\x01\x01"
       "big pots"},
      {out::TableJoin("Fun"), 7, 2, "Fun"},
      {out::TableJoin("Fun", "pw"), 7, 2, "Fun\x01pw"},
      {out::TableLeave("Fun"), 7, 3, "Fun"},
      {out::TableGetList(), 7, 4, "Get"},
      {out::TableSay("Fun", "gg"), 7, 5, "Fun\x01gg"},
      {out::TableAct(out::PokerAction::BetOrRaise, 250), 7, 6,
       "1\x01"
       "250"},
      {out::TableAct(out::PokerAction::Call), 7, 6, "2"},
      {out::TableAct(out::PokerAction::Check), 7, 6, "3"},
      {out::TableAct(out::PokerAction::Fold), 7, 6, "4"},
      {out::TableAct(out::PokerAction::AllIn), 7, 6,
       "5\x01"
       "ALLIN"},
      {out::TableAskCash(), 7, 7, "NeedCash"},
      {out::TableSitOut(true), 7, 8, "+"},
      {out::TableSitOut(false), 7, 8, "-"},
      {out::TableInvite("ann", "Fun"), 7, 9, "ann;Fun"},
  };
  // Mail repeats the whole record for each recipient, ends each with \x02 and turns line breaks
  // into <br>, whereas a saved profile keeps its \r\n. A buddy list ends each entry with ":", so
  // an empty list is an empty payload.
  for (const auto &r : rows) {
    EXPECT_EQ(r.m.type, r.type) << r.payload.toStdString();
    EXPECT_EQ(r.m.subtype, r.subtype) << r.payload.toStdString();
    // Labelled with the pair, since here the payload itself is what differs.
    EXPECT_EQ(r.m.payload, r.payload) << r.type << "/" << r.subtype;
  }
}
