#include "connection/inrooms.h"
#include "connection/outrooms.h"
#include "rooms/roomtabs.h"
#include "rooms/usermenu.h"

#include <gtest/gtest.h>

namespace {

// The rows a room's user list gets from the bytes the server sends:
// "nick/level" in payload order.
QStringList rowsFrom(const QByteArray &payload) {
  const auto parsed = in::RoomUsers::parse(payload);
  if (!parsed.value) return {QStringLiteral("(ignored)")};
  RoomTabs tabs;
  tabs.open(parsed.value->room);
  tabs.setUsers(0, parsed.value->names);
  QStringList rows;
  for (const RoomUser &u : tabs.at(0).users) rows << u.nick + u'/' + QString::number(u.level);
  return rows;
}

TEST(UserList, LevelsComeFromTheRankMarksAndTheMarksAreNotShown) {
  const struct {
    QByteArray payload;
    QStringList rows;
  } cases[] = {
      {"Lobby:@\xb3"
       "Boss;@Mod;Ann;",
       {"Boss/5", "Mod/2", "Ann/1"}},
      {"Lobby:@\xb2X;@\xb9Y;", {"X/4", "Y/3"}},
      // A mark without "@" gives no level, yet is not shown; marks inside
      // a name go too.
      {"Lobby:\xb9"
       "Ann;Bo\xb3"
       "b;",
       {"Ann/1", "Bob/1"}},
      // "@" and a letter: level 2; "@" alone: level 2 with an empty nick.
      {"Lobby:@a;@;", {"a/2", "/2"}},
      // Empty names add no row.
      {"Lobby:;;Ann;;", {"Ann/1"}},
      {"Lobby:Ann;:Bob;", {"Ann/1"}},
      {"Lobby:", {"(ignored)"}},
      {"Lobby:Ann", {"(ignored)"}},
  };
  for (const auto &c : cases) EXPECT_EQ(rowsFrom(c.payload), c.rows) << c.payload.toStdString();
}

TEST(UserList, ModeratorItemsFollowTheAccountRights) {
  const struct {
    bool ban, suspend, chanBan;
    ModeratorItems want;
  } cases[] = {
      {false, false, false, {false, false, false, false}}, {true, false, false, {false, false, true, true}},
      {false, true, false, {true, false, false, false}},   {false, false, true, {false, true, false, false}},
      {true, true, true, {true, true, true, true}},
  };
  for (const auto &c : cases) {
    const ModeratorItems got = VisibleModeratorItems(c.ban, c.suspend, c.chanBan);
    EXPECT_EQ(got.suspend, c.want.suspend);
    EXPECT_EQ(got.chanBan, c.want.chanBan);
    EXPECT_EQ(got.ban, c.want.ban);
    EXPECT_EQ(got.subnetBan, c.want.subnetBan);
  }
}

TEST(UserList, MenuCaptionsNameTheMember) {
  const struct {
    UserAction action;
    bool ignored;
    const char *caption;
  } cases[] = {
      {UserAction::Kick, false, "Kick [Ann]"},
      {UserAction::Suspend, false, "Suspend [Ann]"},
      {UserAction::ChanBan, false, "Channel Ban [Ann]"},
      {UserAction::Ban, false, "Ban [Ann]"},
      {UserAction::SubnetBan, false, "Sub-Ban [Ann]"},
      {UserAction::Ignore, false, "Ignore User..."},
      {UserAction::Ignore, true, "Un-Ignore User.."},
      {UserAction::Profile, false, "View Users &Profile.."},
      {UserAction::AddBuddy, true, "Add User to Buddy List.."},
  };
  for (const auto &c : cases)
    EXPECT_EQ(UserMenuCaption(c.action, QStringLiteral("Ann"), c.ignored), QString::fromLatin1(c.caption));
}

TEST(UserList, ModerationSendsItsCommandInsideARoomLine) {
  const struct {
    UserAction action;
    const char *answer;
    QByteArray bytes;  // the RoomSay payload; empty: nothing sent
  } cases[] = {
      {UserAction::Kick, "No Reason", "Lobby:/kick Ann:No Reason"},
      {UserAction::Kick, "  spam  ", "Lobby:/kick Ann:  spam  "},
      {UserAction::Kick, "   ", ""},
      {UserAction::Kick, "", ""},
      {UserAction::ChanBan, "flood", "Lobby:/chanban Ann:flood"},
      {UserAction::Ban, "a:b", "Lobby:/ban Ann:a:b"},
      {UserAction::SubnetBan, "proxy", "Lobby:/subban Ann:proxy"},
      {UserAction::Profile, "x", ""},
  };
  for (const auto &c : cases) {
    const std::optional<QString> command =
        ReasonCommand(c.action, QStringLiteral("Ann"), QString::fromLatin1(c.answer));
    const QByteArray sent = command ? out::RoomSay(QStringLiteral("Lobby"), *command).payload : QByteArray();
    EXPECT_EQ(sent, c.bytes) << c.answer;
  }
  EXPECT_EQ(out::RoomSay("Lobby", NickCommand(UserAction::Info, "Ann")).payload, "Lobby:/info Ann");
  EXPECT_EQ(out::RoomSay("Lobby", NickCommand(UserAction::Referrals, "Ann")).payload, "Lobby:/referal Ann");
  EXPECT_EQ(out::RoomSay("Lobby", NickCommand(UserAction::Suspend, "Ann")).payload, "Lobby:/suspend Ann");

  const auto subnet = ReasonPromptFor(UserAction::SubnetBan, QStringLiteral("Ann")).value();
  EXPECT_EQ(subnet.prompt, QStringLiteral("Enter reason for Subnet-Baning: Ann\r\n\r\n"
                                          "Note: Subnet ban is only used for proxy flooding control.."));
  EXPECT_EQ(subnet.title, QStringLiteral("Ban Reason"));
  EXPECT_EQ(ReasonPromptFor(UserAction::ChanBan, "Ann")->title, QStringLiteral("Channel Ban Reason"));
  EXPECT_EQ(ReasonPromptFor(UserAction::Kick, "Ann")->defaultAnswer, QStringLiteral("No Reason"));
  EXPECT_FALSE(ReasonPromptFor(UserAction::Suspend, "Ann"));
}

TEST(UserList, IgnoringTogglesTheFirstEntryInAnyLetterCase) {
  // Steps on the list: the nick toggled, then the list after it.
  QStringList list{QStringLiteral("bob"), QStringLiteral("Ann"), QStringLiteral("ANN")};
  EXPECT_FALSE(ToggleIgnoreEntry(list, QStringLiteral("aNN")));
  EXPECT_EQ(list, (QStringList{"bob", "ANN"})) << "only the first match goes";
  EXPECT_FALSE(ToggleIgnoreEntry(list, QStringLiteral("ann")));
  EXPECT_EQ(list, (QStringList{"bob"}));
  EXPECT_TRUE(ToggleIgnoreEntry(list, QStringLiteral("Ann")));
  EXPECT_EQ(list, (QStringList{"bob", "Ann"})) << "appended at the end, letter case kept";
}

TEST(UserList, NoticesShowNicksAsText) {
  const ColorScheme colours;
  const RoomLineParts ignored = usernotice::Ignored("Lobby", "<i>x</i>", colours);
  EXPECT_EQ(ignored.text,
            QStringLiteral("<b>&lt;i&gt;x&lt;/i&gt;</b> can no longer make contact with you.."));
  EXPECT_EQ(ignored.label, QStringLiteral("**ChanHost:"));
  EXPECT_EQ(ignored.nickColour, colours.color7);
  EXPECT_EQ(ignored.textColour, colours.color8);
  EXPECT_FALSE(ignored.bold);
  EXPECT_FALSE(ignored.highlight);
  EXPECT_EQ(usernotice::BuddyAdded("Lobby", "Ann", colours).text,
            QStringLiteral("  \u2022^v^\u2013[ Ann Was added to your buddylist. ]\u2013^v^\u2022"));
  EXPECT_EQ(usernotice::GameInvited("Lobby", "Ann", "Fun", colours).text,
            QStringLiteral("  \u2022^v^\u2013[ You have invited user Ann to Fun ]\u2013^v^\u2022"));
  EXPECT_EQ(usernotice::Unignored("Lobby", "Ann", colours).text,
            QStringLiteral("<b>Ann</b> can now make contact with you.."));
}

}  // namespace
