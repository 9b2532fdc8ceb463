/*
 * Checks room invitations with tables of cases. For an incoming one, JudgeRoomInvitation is asked
 * for its verdict and the payload parser for its fields. For an outgoing one, PlanInviteUser picks
 * the rooms to offer, and RoomInvite builds the payload to send. The cases are plain data and
 * share no state, so a new rule needs just a new row.
 */
#include "rooms/roominvitations.h"
#include "connection/inrooms.h"
#include "connection/outrooms.h"

#include <gtest/gtest.h>

namespace {

using V = RoomInvitationVerdict;

// The order of the checks matters where two reasons apply: "eve" with inRoom set still gives
// IgnoredInviter. Names match without regard to case, and two open windows let an invitation
// through where three do not.
TEST(RoomInvitations, DroppedForIgnoredInvitersRoomsJoinedOrShownAndBeyondThree) {
  const QStringList ignore{QStringLiteral("bob"), QStringLiteral("Eve")};
  const struct {
    const char *room, *inviter;
    bool inRoom;
    QStringList open;
    V want;
  } cases[] = {
      {"Lobby", "Ann", false, {}, V::Show},
      {"Lobby", "ann", false, {"Help", "Games"}, V::Show},
      {"Lobby", "BOB", false, {}, V::IgnoredInviter},
      {"Lobby", "eve", true, {}, V::IgnoredInviter},
      {"Lobby", "Ann", true, {}, V::InRoom},
      {"LOBBY", "Ann", false, {"lobby"}, V::AlreadyShown},
      {"Lobby", "Ann", false, {"Help", "Games", "Chat"}, V::TooMany},
      // An open window for the room itself is found before the count.
      {"Chat", "Ann", false, {"Help", "Games", "chat"}, V::AlreadyShown},
  };
  for (const auto &c : cases)
    EXPECT_EQ(JudgeRoomInvitation(c.room, c.inviter, ignore, c.inRoom, c.open), c.want)
        << c.room << " from " << c.inviter;
}

TEST(RoomInvitations, TheFlagAndTheFieldsAsTheServerSendsThem) {
  // Just the exact spelling "True" marks a protected room. The third field takes the rest of the
  // payload, so "True;x" stays whole and does not count as the flag.
  const struct {
    QByteArray payload;
    const char *room, *inviter, *flag;
    bool isProtected;
  } cases[] = {
      {"Lobby;Ann;True", "Lobby", "Ann", "True", true},
      {"Lobby;Ann;true", "Lobby", "Ann", "true", false},
      {"Lobby;Ann;", "Lobby", "Ann", "", false},
      {"Lobby;Ann;True;x", "Lobby", "Ann", "True;x", false},
      {"Caf\xe9;Ann;False", "Caf\u00e9", "Ann", "False", false},
  };
  for (const auto &c : cases) {
    const auto m = in::RoomInvitation::parse(c.payload).value.value();
    EXPECT_EQ(m.room, QString::fromUtf8(c.room));
    EXPECT_EQ(m.inviter, QString::fromLatin1(c.inviter));
    EXPECT_EQ(m.protectedFlag, QString::fromLatin1(c.flag));
    EXPECT_EQ(IsProtectedRoomFlag(m.protectedFlag), c.isProtected) << c.payload.toStdString();
  }
  // An empty third field parses, but a missing one gives no value.
  EXPECT_FALSE(in::RoomInvitation::parse("Lobby;Ann").value);
}

TEST(RoomInvitations, InvitingGoesToTheOneLiveRoomOrLetsTheMemberChoose) {
  using K = InvitePlan::Kind;
  // The active rooms come as names that each end in a semicolon, so "Lobby;" is one room with no
  // empty second one.
  const struct {
    const char *nick, *active;
    K kind;
    QStringList rooms;
  } cases[] = {
      {"ALICE", "Lobby;", K::Yourself, {}},
      {"Bob", "", K::NoRooms, {}},
      {"Bob", "Lobby;", K::Send, {"Lobby"}},
      {"Bob", "Lobby;Help Desk;", K::Choose, {"Lobby", "Help Desk"}},
  };
  for (const auto &c : cases) {
    const InvitePlan plan = PlanInviteUser(c.nick, QStringLiteral("Alice"), c.active);
    EXPECT_EQ(plan.kind, c.kind) << c.nick << " " << c.active;
    EXPECT_EQ(plan.rooms, c.rooms);
  }
  EXPECT_EQ(out::RoomInvite("Bob", "Help Desk").payload, "Bob;Help Desk");
  // The payload holds one byte for the accented letter, 0xE9, not its two UTF-8 bytes.
  EXPECT_EQ(out::RoomInvite("Bob", "Caf\u00e9").payload, "Bob;Caf\xe9");
  EXPECT_EQ(InviteSentText("Bob", "Lobby"),
            QStringLiteral("You have invited user Bob to join channel Lobby."));
}

}  // namespace
