#include "connection/inrooms.h"
#include "connection/outrooms.h"
#include "foundation/utilities.h"
#include "rooms/roomtabs.h"
#include "rooms/usermenu.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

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

// Users written "nick/level", blank-separated; a level left out is 1.
QList<RoomUser> usersOf(const char *text) {
  QList<RoomUser> out;
  for (const QString &word : QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts)) {
    const QStringList parts = word.split(u'/');
    out.append({parts[0], parts.size() > 1 ? parts[1].toInt() : 1});
  }
  return out;
}

// The users packed as a room keeps them.
PackedUsers packed(const QList<RoomUser> &users) {
  PackedUsers out;
  for (const RoomUser &u : users) out.append(u);
  return out;
}

// The rows `shown` after the steps, as the window does them; a step outside
// the rows fails the test.
QList<RoomUser> applied(QList<RoomUser> rows, const QList<RoomUser> &now, const QList<UserRowStep> &steps) {
  for (const UserRowStep &step : steps) {
    EXPECT_GE(step.row, 0);
    EXPECT_GT(step.count, 0);
    EXPECT_LE(step.row + step.count, step.kind == UserRowStep::Kind::Insert ? now.size() : rows.size());
    if (step.row < 0 || step.count <= 0 || step.row + step.count > now.size() + rows.size()) return {};
    for (int k = 0; k < step.count; ++k) {
      switch (step.kind) {
        case UserRowStep::Kind::Remove:
          if (step.row < rows.size()) rows.removeAt(step.row);
          break;
        case UserRowStep::Kind::Insert:
          if (step.row + k <= rows.size()) rows.insert(step.row + k, now.at(step.row + k));
          break;
        case UserRowStep::Kind::Update:
          if (step.row + k < rows.size()) rows[step.row + k] = now.at(step.row + k);
          break;
      }
    }
  }
  return rows;
}

TEST(UserList, AChangeOfTheListTouchesOnlyTheRowsThatChanged) {
  using K = UserRowStep::Kind;
  const struct {
    const char *shown;
    const char *now;
    QList<UserRowStep> steps;
  } cases[] = {
      {"Ann Bob Cid", "Ann Bob Cid", {}},
      {"Ann Bob Cid", "Ann Bob Cid Dan", {{K::Insert, 3, 1}}},
      {"Ann Bob Cid", "Ann Cid", {{K::Remove, 1, 1}}},
      {"Ann Bob Cid", "Ann Bob/2 Cid", {{K::Update, 1, 1}}},
      // Another letter case is another nick; in the same place it is shown
      // in place.
      {"Ann Bob Cid", "Ann BOB Cid", {{K::Update, 1, 1}}},
      {"Ann Bob Cid", "Eve Fay Ann Bob Cid", {{K::Insert, 0, 2}}},
      {"Ann Bob Cid Dan", "Dan", {{K::Remove, 0, 3}}},
      {"Ann Bob Cid", "", {{K::Remove, 0, 3}}},
      {"", "Ann Bob", {{K::Insert, 0, 2}}},
      // Changes far apart stay apart, however many rows lie between.
      {"Ann Bob Cid Dan Eve Fay", "Bob Cid Dan Eve Fay Gus", {{K::Remove, 0, 1}, {K::Insert, 5, 1}}},
      {"Ann Bob Cid Dan Eve Fay", "Ann/2 Bob Cid Dan Eve Fay/3", {{K::Update, 0, 1}, {K::Update, 5, 1}}},
      // One member moved, as on a list the server sorts by rank: out of his
      // old place and into his new one.
      {"Ann/2 Bob Cid Dan Eve", "Ann/2 Eve/2 Bob Cid Dan", {{K::Insert, 1, 1}, {K::Remove, 5, 1}}},
      {"Ann Bob Cid Dan Eve", "Bob Cid Dan Eve Ann", {{K::Remove, 0, 1}, {K::Insert, 4, 1}}},
      // Repeated nicks pair up in order.
      {"Ann Ann/2 Bob", "Ann Bob", {{K::Remove, 1, 1}}},
      {"Ann Bob Ann", "Ann Bob Ann Ann", {{K::Insert, 3, 1}}},
      {"/2 Ann /2", "/2 Ann", {{K::Remove, 2, 1}}},
  };
  for (const auto &c : cases) {
    const QList<RoomUser> shown = usersOf(c.shown);
    const QList<RoomUser> now = usersOf(c.now);
    const QList<UserRowStep> steps = UserRowSteps(packed(shown), packed(now));
    EXPECT_EQ(steps, c.steps) << c.shown << " -> " << c.now;
    EXPECT_EQ(applied(shown, now, steps), now) << c.shown << " -> " << c.now;
  }
}

// Many scattered changes at once: each step would move the rows after it,
// so the rows are replaced in two steps.
TEST(UserList, ManyChangesAtOnceReplaceTheRows) {
  using K = UserRowStep::Kind;
  QList<RoomUser> shown;
  for (int i = 0; i < 2 * kMostUserRowSteps + 2; ++i) shown.append({QStringLiteral("m%1").arg(i), 1});
  QList<RoomUser> now = shown;
  for (int i = 0; i <= kMostUserRowSteps; ++i) now[2 * i].level = 2;
  EXPECT_EQ(UserRowSteps(packed(shown), packed(now)),
            (QList<UserRowStep>{{K::Remove, 0, static_cast<int>(shown.size())},
                                {K::Insert, 0, static_cast<int>(now.size())}}));
  now.removeLast();
  EXPECT_EQ(applied(shown, now, UserRowSteps(packed(shown), packed(now))), now);
  now[0].level = 1;
  now[2].level = 1;
  EXPECT_EQ(UserRowSteps(packed(shown), packed(now)).size(), kMostUserRowSteps)
      << "as many as may be, each on its own";
}

// The whole list comes again at every join and leave: whatever changed, the
// users are those the new names give, and the users named as before are
// kept as they were.
TEST(UserList, AListSentAgainKeepsTheUsersItNamesAsBefore) {
  QRandomGenerator random(46);
  const QStringList marks = {"", "", "", "@", QStringLiteral("@\u00b9"), QStringLiteral("@\u00b3")};
  const auto name = [&] {
    QString n =
        marks[random.bounded(static_cast<int>(marks.size()))] + QStringLiteral("m%1").arg(random.bounded(30));
    // Now and then a mark inside the nick, or an empty name.
    if (random.bounded(20) == 0) n.insert(1, QChar(0x00B2));
    if (random.bounded(40) == 0) n.clear();
    return n;
  };
  RoomTabs tabs;
  tabs.open(QStringLiteral("Lobby"));
  QStringList names;
  for (int round = 0; round < 2000; ++round) {
    if (round % 50 == 0) {
      names.clear();
      for (int i = random.bounded(40); i > 0; --i) names << name();
    } else {
      for (int edits = random.bounded(1, 4); edits > 0; --edits) {
        const int at = random.bounded(static_cast<int>(names.size()) + 1);
        if (random.bounded(3) == 0 || names.isEmpty())
          names.insert(at, name());
        else if (random.bounded(2) == 0)
          names.removeAt(std::min<int>(at, static_cast<int>(names.size()) - 1));
        else
          names[std::min<int>(at, static_cast<int>(names.size()) - 1)] = name();
      }
    }
    tabs.setUsers(0, names);
    QList<RoomUser> expected;
    for (const QString &n : names)
      if (!n.isEmpty()) expected.append({StripNickMarks(n), in::RoomUsers::levelOf(n)});
    ASSERT_EQ(tabs.at(0).users, expected) << "round " << round;
  }

  // A join: every user named before keeps his nick as it was.
  names = QStringList{"@Boss", "Ann", QStringLiteral("@\u00b9Mod"), "Bob"};
  tabs.setUsers(0, names);
  const QList<RoomUser> before = tabs.at(0).users.toList();
  tabs.setUsers(0, QStringList(names) << "Carl");
  EXPECT_EQ(tabs.at(0).users.toList().mid(0, before.size()), before);
  EXPECT_EQ(tabs.at(0).users.at(before.size()), (RoomUser{"Carl", 1}));
}

// Lists that churn at random from a small crowd, so that nicks repeat,
// ranks change, members move and many things change at once: the steps
// always give the new list; one join, leave or change of rank is one step.
TEST(UserList, StepsAlwaysGiveTheNewList) {
  QRandomGenerator random(39);
  const auto crowd = [&random](int size) {
    QList<RoomUser> users;
    for (int i = 0; i < size; ++i)
      users.append({QStringLiteral("m%1").arg(random.bounded(size)), random.bounded(1, 6)});
    return users;
  };
  for (int round = 0; round < 3000; ++round) {
    const QList<RoomUser> shown = crowd(random.bounded(12));
    QList<RoomUser> now;
    if (round % 3 == 0) {
      now = crowd(random.bounded(12));
    } else {
      // Shown, with a few random joins, leaves and changes of rank.
      now = shown;
      for (int edits = random.bounded(1, 4); edits > 0; --edits) {
        const int at = random.bounded(static_cast<int>(now.size()) + 1);
        const int what = random.bounded(3);
        if (what == 0 || now.isEmpty())
          now.insert(at, {QStringLiteral("new%1").arg(edits), 1});
        else if (what == 1)
          now.removeAt(std::min<int>(at, static_cast<int>(now.size()) - 1));
        else
          now[std::min<int>(at, static_cast<int>(now.size()) - 1)].level += 1;
      }
    }
    const QList<UserRowStep> steps = UserRowSteps(packed(shown), packed(now));
    ASSERT_EQ(applied(shown, now, steps), now) << "round " << round;
  }
  for (int round = 0; round < 1000; ++round) {
    const QList<RoomUser> shown = crowd(random.bounded(1, 40));
    QList<RoomUser> now = shown;
    const int at = random.bounded(static_cast<int>(shown.size()));
    switch (round % 3) {
      case 0:
        now.insert(random.bounded(static_cast<int>(shown.size()) + 1), {QStringLiteral("newcomer"), 1});
        break;
      case 1:
        now.removeAt(at);
        break;
      case 2:
        now[at].level = now[at].level % 5 + 1;
        break;
    }
    EXPECT_EQ(UserRowSteps(packed(shown), packed(now)).size(), 1) << "round " << round;
  }
}

}  // namespace
