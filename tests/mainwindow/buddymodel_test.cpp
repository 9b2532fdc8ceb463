/*
 * Feeds server payloads to BuddyModel and compares the result as short strings. The model keeps
 * two things apart: the BuddyList, which is what the member saved, and the live tree, which holds
 * nodes for buddies that presence records reported. A roster fills the list and adds missing live
 * groups, status records make or change nodes, and Refresh later settles or removes them, so the
 * order of calls decides the outcome. The later tests edit a BuddyList directly, check the upload
 * made from it, and check how typed names are cleaned.
 */
#include "mainwindow/buddymodel.h"
#include "connection/outrooms.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Tint = BuddyModel::Tint;

// The switch has no default, so a compiler can warn when a new Tint is not named here; the return
// after it serves a value outside the enum.
const char *tintName(Tint t) {
  switch (t) {
    case Tint::Online:
      return "Online";
    case Tint::Away:
      return "Away";
    case Tint::Offline:
      return "Offline";
    case Tint::Body:
      return "Body";
    case Tint::Black:
      return "Black";
  }
  return "?";
}

// "Buddies[ann,bob] work[cy]"
QString listText(const BuddyList &list) {
  QStringList groups;
  for (const BuddyList::Group &g : list.groups()) {
    QStringList nicks;
    for (const BuddyList::Buddy &b : g.buddies) nicks << b.nick;
    groups << g.key + QLatin1Char('[') + nicks.join(QLatin1Char(',')) + QLatin1Char(']');
  }
  return groups.join(QLatin1Char(' '));
}

// "Buddies (1/2)[ann#1/Online] work(0/1)[]"
QString liveText(const BuddyModel &m) {
  // The caption is printed as the model built it, so its spacing counts too: "work(0/1)" is as a
  // roster made it, "work (1/1)" was recounted after a node changed. The first number counts the
  // nodes in the live group, offline ones still waiting for removal included; the second is the
  // group's size in the list.
  QStringList groups;
  for (const auto &g : m.groups()) {
    QStringList buddies;
    for (const auto &b : g->children)
      buddies
          << QStringLiteral("%1#%2/%3").arg(b->text).arg(b->picture).arg(QLatin1String(tintName(b->tint)));
    groups << g->caption + QLatin1Char('[') + buddies.join(QLatin1Char(',')) + QLatin1Char(']');
  }
  return groups.join(QLatin1Char(' '));
}

// Dereferences the parse result unchecked, so a payload passed here must be one that parses; an
// empty one does and gives an empty list.
void roster(BuddyModel &m, const QByteArray &payload) {
  m.LoadBuddyList(*in::BuddyRoster::parse(payload).value);
}

// ASSERT_TRUE leaves only this helper when a payload does not parse; the calling test goes on and
// then fails on its own comparison.
void status(BuddyModel &m, const QByteArray &payload) {
  const auto parsed = in::BuddyStatusChanged::parse(payload);
  ASSERT_TRUE(parsed.value) << payload.constData();
  m.ApplyStatus(*parsed.value);
}

TEST(BuddyModel, RosterBuildsTheListAndTheGroupsTheLiveTreeLacks) {
  const struct {
    // Entries are "group.nick" or just "nick", and one counts only once its colon has come: "bob"
    // adds nothing, "ann:" adds ann to Buddies. The first dot splits group from nick, so
    // "Friends.a.b:" is the nick "a.b" in Friends, and the empty entry after it is skipped.
    const char *payload;
    // Buddies comes first even when the roster names it last or not at all. A nick is held once
    // over the whole list: in "Friends.ann:Work.ann:" the second ann is dropped, but her group
    // Work is still made, empty.
    const char *list;
    // Live groups stand in the order the roster brings them and take its spelling, so
    // "buddies.bob:" shows "buddies" here while the list keeps "Buddies". A roster of "ann:" alone
    // makes no live group, though "bob:" followed by Friends entries does make Buddies.
    const char *live;
  } cases[] = {
      {"", "Buddies[]", ""},
      {"bob", "Buddies[]", ""},
      {"ann:", "Buddies[ann]", "Buddies(0/1)[]"},
      {"work.ann:work.bob:Buddies.cy:", "Buddies[cy] work[ann,bob]", "work(0/2)[] Buddies(0/1)[]"},
      {"bob:Friends.ann:Friends.joe:", "Buddies[bob] Friends[ann,joe]", "Buddies(0/1)[] Friends(0/2)[]"},
      {"Friends.ann:Work.ann:", "Buddies[] Friends[ann] Work[]", "Friends(0/1)[] Work(0/0)[]"},
      {"buddies.bob:", "Buddies[bob]", "buddies(0/1)[]"},
      {"Friends.a.b::", "Buddies[] Friends[a.b]", "Friends(0/1)[]"},
      // A nick may be a group's name too; neither pushes the other out.
      {"Friends.Friends:Friends.ann:", "Buddies[] Friends[Friends,ann]", "Friends(0/2)[]"},
      {"ann.x:Buddies.ann:work.bob:", "Buddies[ann] ann[x] work[bob]",
       "ann(0/1)[] Buddies(0/1)[] work(0/1)[]"},
      // Names that differ only in letter case are one name: the first spelling stays.
      {"Work.a:WORK.b:work.c:", "Buddies[] Work[a,b,c]", "Work(0/3)[]"},
      {"Work.Ann:Home.ANN:Home.bo:", "Buddies[] Work[Ann] Home[bo]", "Work(0/1)[] Home(0/1)[]"},
  };
  for (const auto &c : cases) {
    BuddyModel m;
    roster(m, c.payload);
    EXPECT_EQ(listText(m.list()), QLatin1String(c.list)) << c.payload;
    EXPECT_EQ(liveText(m), QLatin1String(c.live)) << c.payload;
  }
}

TEST(BuddyModel, ALaterRosterKeepsTheLiveCaptionsAndAddsOnlyMissingGroups) {
  BuddyModel m;
  roster(m, "Friends.a:Friends.b:Friends.c:");
  status(m, "+;Friends.a;False;False;False;1;");
  // This roster drops c and brings Work. The list follows at once, but the Friends caption still
  // reads 1/3 from the earlier recount, since loading a roster does not recount live groups that
  // are already there.
  roster(m, "Friends.a:Friends.b:Work.z:");
  EXPECT_EQ(liveText(m), QStringLiteral("Friends (1/3)[a#1/Online] Work(0/1)[]"));
  EXPECT_EQ(listText(m.list()), QStringLiteral("Buddies[] Friends[a,b] Work[z]"));
}

// Records applied one after another to the list "Buddies.ann:Buddies.bob:work.cy:".
TEST(BuddyModel, PresenceRecordsMoveTheLiveTree) {
  // A record reads code;group.nick;away;in a room;idle;version;message. A payload without a
  // closing colon is one live event: it tints a newcomer Online, or Away if away, and sends a
  // notice. With the colon it is a batch, which tints Body instead of Online and stays silent,
  // even when it holds one record.
  const struct {
    const char *what;
    // Each entry is applied as its own message, because a row's result depends on what came
    // before. With "+ann", "u ann" not idle, then "+bob", ann goes from Body to Black, and making
    // bob's node turns her back to Body; had she gone idle in between, she would stay Away.
    std::vector<QByteArray> payloads;
    // The digit after # is the picture: 1 present, 2 in a room, 3 away, 4 away and in a room, 5
    // offline. An offline buddy keeps the node and stays in the count, so "Buddies
    // (1/2)[ann#5/Offline]" is right until a refresh removes it.
    const char *live;
    // Notices in the order they were sent, "+" for online and "-" for offline. Going offline
    // without a node sends none, and neither do updates.
    const char *notices;
  } cases[] = {
      {"live online",
       {"+;Buddies.ann;False;False;False;1.0;"},
       "Buddies (1/2)[ann#1/Online] work(0/1)[]",
       "+ann"},
      {"batch of one",
       {"+;Buddies.ann;False;False;False;1.0;:"},
       "Buddies (1/2)[ann#1/Body] work(0/1)[]",
       ""},
      {"batch of two",
       {"+;Buddies.ann;False;True;False;1;:+;work.cy;True;True;False;1;away:"},
       "Buddies (1/2)[ann#2/Body] work (1/1)[cy#4/Away]",
       ""},
      {"live while away",
       {"+;Buddies.bob;True;False;False;1;lunch"},
       "Buddies (1/2)[bob#3/Away] work(0/1)[]",
       "+bob"},
      {"offline unknown", {"-;Buddies.ann;False;False;False;1;"}, "Buddies(0/2)[] work(0/1)[]", ""},
      {"offline kept until the refresh",
       {"+;Buddies.ann;False;False;False;1;", "-;Buddies.ann;False;False;False;1;"},
       "Buddies (1/2)[ann#5/Offline] work(0/1)[]",
       "+ann -ann"},
      {"back before the refresh reuses the node",
       {"+;Buddies.ann;False;False;False;1;:+;Buddies.bob;False;False;False;1;:",
        "-;Buddies.ann;False;False;False;1;", "+;Buddies.ann;False;False;False;1;"},
       "Buddies (2/2)[ann#1/Online,bob#1/Body] work(0/1)[]",
       "-ann +ann"},
      {"update in capitals, not idle",
       {"+;Buddies.ann;False;False;False;1;:", "u;Buddies.ANN;True;True;False;2;brb"},
       "Buddies (1/2)[ANN#4/Black] work(0/1)[]",
       ""},
      {"update idle",
       {"+;Buddies.ann;False;False;False;1;:", "u;ann;False;False;True;1;"},
       "Buddies (1/2)[ann#1/Away] work(0/1)[]",
       ""},
      {"idle in lower case is not idle",
       {"+;Buddies.ann;False;False;False;1;:", "u;ann;False;False;true;1;"},
       "Buddies (1/2)[ann#1/Black] work(0/1)[]",
       ""},
      {"update unknown", {"u;Buddies.zed;True;False;True;1;"}, "Buddies(0/2)[] work(0/1)[]", ""},
      {"a new node settles the not-idle ones",
       {"+;Buddies.ann;False;False;False;1;:", "u;ann;False;False;False;1;",
        "+;Buddies.bob;False;False;False;1;:"},
       "Buddies (2/2)[ann#1/Body,bob#1/Body] work(0/1)[]",
       ""},
      {"a new node leaves one that went idle since",
       {"+;Buddies.ann;False;False;False;1;:", "u;ann;False;False;False;1;", "u;ann;False;False;True;1;",
        "+;Buddies.bob;False;False;False;1;:"},
       "Buddies (2/2)[ann#1/Away,bob#1/Body] work(0/1)[]",
       ""},
      {"not idle again after that settles at the next new node",
       {"+;Buddies.ann;False;False;False;1;:", "u;ann;False;False;False;1;",
        "+;work.cy;False;False;False;1;:", "u;ann;False;False;True;1;", "u;ann;False;False;False;1;",
        "+;Buddies.bob;False;False;False;1;:"},
       "Buddies (2/2)[ann#1/Body,bob#1/Body] work (1/1)[cy#1/Body]",
       ""},
      {"no group: the list's group",
       {"+;cy;False;False;False;1;"},
       "Buddies(0/2)[] work (1/1)[cy#1/Online]",
       "+cy"},
      {"no group, not listed: Buddies",
       {"+;zed;False;False;False;1;"},
       "Buddies (1/2)[zed#1/Online] work(0/1)[]",
       "+zed"},
      {"a group the list lacks counts 0",
       {"+;new.zed;False;False;False;1;:"},
       "Buddies(0/2)[] work(0/1)[] new (1/0)[zed#1/Body]",
       ""},
      {"a nick named like a group",
       {"+;work.work;False;False;False;1;:"},
       "Buddies(0/2)[] work (1/1)[work#1/Body]",
       ""},
      {"unknown code",
       {"U;Buddies.ann;False;False;False;1;", "x;Buddies.ann;False;False;False;1;"},
       "Buddies(0/2)[] work(0/1)[]",
       ""},
  };
  for (const auto &c : cases) {
    BuddyModel m;
    roster(m, "Buddies.ann:Buddies.bob:work.cy:");
    QStringList notices;
    // Connected before the payloads are applied, since a notice sent earlier would be missed.
    QObject::connect(&m, &BuddyModel::presenceNotice,
                     [&](const QString &nick, bool online) { notices << (online ? "+" : "-") + nick; });
    for (const QByteArray &p : c.payloads) status(m, p);
    EXPECT_EQ(liveText(m), QLatin1String(c.live)) << c.what;
    EXPECT_EQ(notices.join(' '), QLatin1String(c.notices)) << c.what;
  }
}

TEST(BuddyModel, TooltipTellsAwayIdleRoomAndVersion) {
  // The tooltip mixes no-break spaces with plain ones, which look alike in a failure message;
  // building them from this string keeps the difference visible in the expected text.
  const QString nb(QChar(0x00A0));
  const struct {
    const char *record;
    // An away message is wrapped at 20 characters and cut after two lines: of the 50 letters sent,
    // 40 appear and "OPQRSTUVWX" is dropped. The message is everything after the sixth semicolon,
    // so "a;b;c" stays whole.
    QString tooltip;
  } cases[] = {
      {"+;Buddies.ann;False;False;False;1.0;", nb + "User: ann \r" + nb + "Version: (1.0) "},
      {"+;Buddies.ann;True;False;True;1.2.3;lunch",
       nb + "User: ann \r" + nb + "Away" + nb + "and Idle:\r\n  lunch\r\n" + nb + "Version: (1.2.3) "},
      {"+;Buddies.ann;True;True;False;;gone",
       nb + "User: ann \r" + nb + "Away:\r\n  gone\r\n" + nb + "In Channel.. \r\n" + nb + "Version: () "},
      {"+;Buddies.ann;False;True;True;6;",
       nb + "User: ann \r  Idle..\r\n" + nb + "In Channel.. \r\n" + nb + "Version: (6) "},
      {"+;Buddies.ann;True;False;False;1;abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX",
       nb + "User: ann \r" + nb + "Away:\r\n  abcdefghijklmnopqrst\r\n  uvwxyzABCDEFGHIJKLMN\r\n" + nb +
           "Version: (1) "},
      {"+;Buddies.ann;True;False;False;1;a;b;c",
       nb + "User: ann \r" + nb + "Away:\r\n  a;b;c\r\n" + nb + "Version: (1) "},
  };
  // No roster is loaded: a "+" record makes its node without one. The ASSERT_NE must come before
  // the tooltip is read, as findBuddy returns null for a nick without a node.
  for (const auto &c : cases) {
    BuddyModel m;
    status(m, c.record);
    ASSERT_NE(m.findBuddy("ann"), nullptr) << c.record;
    EXPECT_EQ(m.findBuddy("ann")->tooltip, c.tooltip) << c.record;
  }
  // A version of any length from the wire is cut to what a tooltip shows.
  BuddyModel m;
  status(m, "+;Buddies.ann;False;False;False;" + QByteArray(5000, 'v') + ";");
  // "Version" in the tooltip has a capital V and "User: ann" has no v, so counting the small v
  // measures just the part of the version that was kept.
  EXPECT_EQ(m.findBuddy("ann")->tooltip.count(u'v'), buddy::kMaxVersion);
}

TEST(BuddyModel, RefreshSettlesNewcomersAndRemovesOneOfflineBuddyPerTick) {
  BuddyModel m;
  roster(m, "Buddies.ann:Buddies.bob:");
  // One batch makes ann, bob and cy in that order, already tinted Body. Dan comes next as a live
  // event and is tinted Online, so he is the one node left for a tick to settle.
  status(m,
         "+;Buddies.ann;False;False;False;1;:+;Buddies.bob;False;False;False;1;:+;gone.cy;False;False;False;"
         "1;:");
  status(m, "+;Buddies.dan;False;False;False;1;");
  status(m, "-;Buddies.ann;False;False;False;1;");
  status(m, "-;Buddies.bob;False;False;False;1;");
  status(m, "-;gone.cy;False;False;False;1;");
  ASSERT_EQ(
      liveText(m),
      QStringLiteral("Buddies (3/2)[ann#5/Offline,bob#5/Offline,dan#1/Online] gone (1/0)[cy#5/Offline]"));
  // A tick walks the nodes, turns Online to Body on its way, and ends at the first offline buddy,
  // which it removes. So ann, bob and cy go in the first three ticks, dan is reached and settled
  // in the fourth, and the fifth changes nothing.
  const char *ticks[] = {
      "Buddies (2/2)[bob#5/Offline,dan#1/Online] gone (1/0)[cy#5/Offline]",
      "Buddies (1/2)[dan#1/Online] gone (1/0)[cy#5/Offline]",
      // The group is not in the list: its count reads 0, never empty. Dan
      // came after cy, so the tick ends before it reaches him.
      "Buddies (1/2)[dan#1/Online] gone (0/0)[]",
      "Buddies (1/2)[dan#1/Body] gone (0/0)[]",
      "Buddies (1/2)[dan#1/Body] gone (0/0)[]",
  };
  for (const char *after : ticks) {
    m.Refresh();
    EXPECT_EQ(liveText(m), QLatin1String(after));
  }
  // A settled tree gives the tick nothing to do, and no signal.
  QSignalSpy changed(&m, &BuddyModel::buddyChanged);
  m.Refresh();
  EXPECT_EQ(changed.count(), 0);
}

// The tick walks the nodes in the order they were made, across groups: a
// buddy of a later group who came online first is reached first.
TEST(BuddyModel, RefreshFollowsTheNodeOrderNotTheGroups) {
  BuddyModel m;
  roster(m, "Buddies.ann:Buddies.bob:work.cy:work.dee:");
  // The nodes are made in the order cy, ann, dee, bob, while the tree shows ann, bob, cy, dee. A
  // walk by groups would meet offline ann first and end there, leaving cy Online after the first
  // tick; the expected text has cy settled already.
  status(m, "+;work.cy;False;False;False;1;");
  status(m, "+;Buddies.ann;False;False;False;1;");
  status(m, "+;work.dee;False;False;False;1;");
  status(m, "+;Buddies.bob;False;False;False;1;");
  status(m, "-;Buddies.ann;False;False;False;1;");
  status(m, "-;work.dee;False;False;False;1;");
  ASSERT_EQ(liveText(m), QStringLiteral("Buddies (2/2)[ann#5/Offline,bob#1/Online] "
                                        "work (2/2)[cy#1/Online,dee#5/Offline]"));
  const char *ticks[] = {
      // cy settles, ann (made next) goes; dee and bob wait.
      "Buddies (1/2)[bob#1/Online] work (2/2)[cy#1/Body,dee#5/Offline]",
      "Buddies (1/2)[bob#1/Online] work (1/2)[cy#1/Body]",
      "Buddies (1/2)[bob#1/Body] work (1/2)[cy#1/Body]",
  };
  for (const char *after : ticks) {
    m.Refresh();
    EXPECT_EQ(liveText(m), QLatin1String(after));
  }
}

// Presence for new buddies and lists with new groups, message after
// message: the live tree takes them up to its bounds and leaves the rest
// out, counting what it left; the buddies it holds still follow their
// reports, and room made by the refresh or a log-off is taken again.
TEST(BuddyModel, TheLiveTreeTakesNewBuddiesAndGroupsOnlyUpToItsBounds) {
  // Builds one message of "+" records for the nicks n<from> up to but not including n<to>, filling
  // the records directly instead of parsing a payload.
  const auto online = [](const QString &group, int from, int to) {
    in::BuddyStatusChanged m;
    for (int i = from; i < to; ++i)
      m.records.append({"+", QStringLiteral("%1.n%2").arg(group).arg(i), "False", "False", "False", "1", ""});
    return m;
  };
  BuddyModel m;
  // ApplyStatus returns how many records it had to leave out, so 0 means all were taken. The
  // second call crosses the bound partway: the nicks up to n4999 get in, and the rest of its 3000
  // are counted as left out.
  EXPECT_EQ(m.ApplyStatus(online("Buddies", 0, 3000)), 0);
  EXPECT_EQ(m.ApplyStatus(online("Buddies", 3000, 6000)), 6000 - BuddyModel::kMostBuddies);
  EXPECT_EQ(m.buddyCount(), BuddyModel::kMostBuddies);
  EXPECT_EQ(m.findBuddy(QStringLiteral("n4999")) != nullptr, true);
  EXPECT_EQ(m.findBuddy(QStringLiteral("n5000")), nullptr);
  // Those it holds still follow their reports; one gone makes room.
  EXPECT_EQ(m.ApplyStatus(*in::BuddyStatusChanged::parse("-;n7;False;False;False;1;").value), 0);
  // Going offline does not free a place yet, because the node stays until a refresh. The tick
  // below removes n7, the one offline node, and opens exactly one place.
  EXPECT_EQ(m.findBuddy(QStringLiteral("n7"))->tint, Tint::Offline);
  m.Refresh();
  EXPECT_EQ(m.findBuddy(QStringLiteral("n7")), nullptr);
  // Two newcomers meet one free place: n5000 takes it and n5001 is the one counted.
  EXPECT_EQ(m.ApplyStatus(online("Buddies", 5000, 5002)), 1);
  EXPECT_NE(m.findBuddy(QStringLiteral("n5000")), nullptr);

  m.ClearBuddyList(BuddyModel::Clear::Reset);
  in::BuddyRoster list;
  // After the reset Buddies is already there, so kMostGroups - 1 places are open for kMostGroups +
  // 20 new groups, which leaves 21 out.
  for (int i = 0; i < BuddyModel::kMostGroups + 20; ++i)
    list.entries.append({QStringLiteral("g%1").arg(i), "x"});
  EXPECT_EQ(m.LoadBuddyList(list), 21) << "the default group holds a place";
  EXPECT_EQ(int(m.groups().size()), BuddyModel::kMostGroups);
  EXPECT_EQ(m.ApplyStatus(online("new", 0, 1)), 1) << "a buddy of one more group is left out";
  // A full set of groups does not close the groups it holds: g3 was among the first to be taken,
  // so its buddy still gets a node.
  EXPECT_EQ(m.ApplyStatus(online("g3", 0, 1)), 0);

  // Long names fill the characters first.
  m.ClearBuddyList(BuddyModel::Clear::Reset);
  // With its one-letter tail each nick is longer than half of kMostText, so two can never fit
  // together, whether the bound is odd or even. The tails differ because a second record for the
  // same nick would reuse the first node instead of asking for more room.
  const QString longNick(BuddyModel::kMostText / 2, u'x');
  in::BuddyStatusChanged two;
  for (const char *tail : {"a", "b"})
    two.records.append({"+", longNick + tail, "False", "False", "False", "1", ""});
  EXPECT_EQ(m.ApplyStatus(two), 1);
  EXPECT_EQ(m.buddyCount(), 1);
}

TEST(BuddyModel, ClearEmptiesTheLiveTreeOrResetsBoth) {
  BuddyModel m;
  roster(m, "Friends.ann:Buddies.bob:");
  status(m, "+;Friends.ann;False;False;False;1;");
  // Empty drops the live groups and nodes but leaves the saved list alone, so the next status
  // record can build Friends anew.
  m.ClearBuddyList(BuddyModel::Clear::Empty);
  EXPECT_EQ(liveText(m), QString());
  EXPECT_EQ(listText(m.list()), QStringLiteral("Buddies[bob] Friends[ann]"));
  EXPECT_EQ(m.findBuddy("ann"), nullptr);

  status(m, "+;Friends.ann;False;False;False;1;");
  m.ClearBuddyList(BuddyModel::Clear::Reset);
  EXPECT_EQ(liveText(m), QStringLiteral("Buddies (0)[]"));
  EXPECT_EQ(listText(m.list()), QStringLiteral("Buddies[]"));
  // The next roster finds "Buddies" already there.
  roster(m, "Friends.ann:Buddies.bob:");
  // Buddies keeps the "(0)" caption the reset gave it, although the list now holds bob, because a
  // roster captions just the groups it adds. Friends is new to the tree and is counted.
  EXPECT_EQ(liveText(m), QStringLiteral("Buddies (0)[] Friends(0/1)[]"));
}

TEST(BuddyList, EditsKeepNamesUniqueWithinEachKind) {
  BuddyList list;
  EXPECT_TRUE(list.addBuddy("Buddies", "ann"));
  EXPECT_TRUE(list.addGroup("work"));
  EXPECT_FALSE(list.addGroup("WORK"));
  EXPECT_TRUE(list.addBuddy("work", "cy"));
  EXPECT_TRUE(list.addBuddy("WORK", "work"));  // a buddy named like a group
  // cy is in work, not in Buddies, and is refused all the same: a nick is unique over the whole
  // list and compared without regard to case.
  EXPECT_FALSE(list.addBuddy("Buddies", "CY"));
  // Adding to an unknown group fails instead of making the group.
  EXPECT_FALSE(list.addBuddy("nowhere", "dan"));

  using buddy::NameCheck;
  // The edits run in order on the one list above, so a refused rename must leave it as it was.
  // Afterwards only the two accepted ones show, ann to ANN and work to Job. "work" to "Job" comes
  // last because the first row still needs the old name.
  const struct {
    const char *what;
    std::function<NameCheck(BuddyList &)> edit;
    NameCheck want;
  } renames[] = {
      {"group to a taken name", [](BuddyList &l) { return l.renameGroup("work", "buddies"); },
       NameCheck::Duplicate},
      {"the default group", [](BuddyList &l) { return l.renameGroup("buddies", "Friends"); },
       NameCheck::Reserved},
      {"buddy to a taken nick", [](BuddyList &l) { return l.renameBuddy("ann", "CY"); },
       NameCheck::Duplicate},
      {"buddy to Buddies", [](BuddyList &l) { return l.renameBuddy("ann", "Buddies"); }, NameCheck::Reserved},
      {"buddy to nothing", [](BuddyList &l) { return l.renameBuddy("ann", ""); }, NameCheck::Empty},
      {"buddy to its own nick in capitals", [](BuddyList &l) { return l.renameBuddy("ann", "ANN"); },
       NameCheck::Ok},
      {"group", [](BuddyList &l) { return l.renameGroup("work", "Job"); }, NameCheck::Ok},
  };
  for (const auto &r : renames) EXPECT_EQ(r.edit(list), r.want) << r.what;
  EXPECT_EQ(listText(list), QStringLiteral("Buddies[ANN] Job[cy,work]"));
  EXPECT_EQ(list.groupOf("CY"), QStringLiteral("Job"));

  // For a nick, "Buddies" is reserved in exactly that spelling, so "buddies" passes, while
  // duplicates are found in any case: "Ann" meets ANN. "Job" passes because groups and nicks are
  // checked apart.
  const struct {
    const char *nick;
    NameCheck want;
  } adds[] = {{"", NameCheck::Empty},
              {"Buddies", NameCheck::Reserved},
              {"buddies", NameCheck::Ok},
              {"Ann", NameCheck::Duplicate},
              {"Job", NameCheck::Ok}};
  for (const auto &a : adds) EXPECT_EQ(list.checkNewBuddy(a.nick), a.want) << a.nick;

  EXPECT_FALSE(list.moveBuddy("zed", "Job"));
  // A moved buddy goes to the end of the new group and keeps its own spelling: Job becomes cy,
  // work, ANN, whatever case the caller used.
  EXPECT_TRUE(list.moveBuddy("ann", "job"));
  EXPECT_TRUE(list.removeGroup("Buddies"));  // the default group is emptied, never removed
  EXPECT_TRUE(list.removeBuddy("WORK"));
  EXPECT_EQ(listText(list), QStringLiteral("Buddies[] Job[cy,ANN]"));
  // Removing a group other than the default takes its buddies with it, so cy is no buddy
  // afterwards.
  EXPECT_TRUE(list.removeGroup("job"));
  EXPECT_EQ(listText(list), QStringLiteral("Buddies[]"));
  EXPECT_FALSE(list.isBuddy("cy"));
}

// Groups are found by name after any of them went or was renamed.
TEST(BuddyList, LookupsFollowGroupsThatGoAndGroupsRenamed) {
  BuddyList list;
  for (const char *g : {"Alpha", "Beta", "Gamma", "Delta"}) ASSERT_TRUE(list.addGroup(g));
  ASSERT_TRUE(list.addBuddy("gamma", "cy"));
  ASSERT_TRUE(list.addBuddy("DELTA", "dan"));
  // Taking Beta out of the middle moves Gamma and Delta up one place. A lookup that kept their old
  // positions would add dee or gus to the wrong group or to none.
  ASSERT_TRUE(list.removeGroup("beta"));
  // Every group after the one that went is still found, each as itself.
  EXPECT_TRUE(list.addBuddy("Delta", "dee"));
  EXPECT_TRUE(list.addBuddy("Gamma", "gus"));
  EXPECT_EQ(list.groupSize("gamma"), 2);
  EXPECT_EQ(list.groupOf("DEE"), QStringLiteral("Delta"));
  // groupSize gives no value for a missing group, which keeps it apart from a group that is there
  // but empty, whose size is 0.
  EXPECT_FALSE(list.groupSize("Beta").has_value());
  EXPECT_FALSE(list.addBuddy("Beta", "bo"));
  EXPECT_TRUE(list.addGroup("BETA")) << "the name of a group that went is free";

  EXPECT_EQ(list.renameGroup("gamma", "Omega"), buddy::NameCheck::Ok);
  EXPECT_EQ(list.groupOf("cy"), QStringLiteral("Omega"));
  EXPECT_FALSE(list.groupSize("Gamma").has_value());
  EXPECT_TRUE(list.addGroup("gamma")) << "the old name of a renamed group is free";
  // The same target name is refused for Delta and accepted for Omega on the next line: a group's
  // own name in another case is no duplicate, another group's is.
  EXPECT_EQ(list.renameGroup("Delta", "OMEGA"), buddy::NameCheck::Duplicate);
  EXPECT_EQ(list.renameGroup("omega", "OMEGA"), buddy::NameCheck::Ok) << "its own name in capitals";
  EXPECT_TRUE(list.moveBuddy("dan", "omega"));
  // A renamed group keeps its place, so OMEGA stands where Gamma stood, while BETA and gamma were
  // added anew and come at the end.
  EXPECT_EQ(listText(list), QStringLiteral("Buddies[] Alpha[] OMEGA[cy,gus,dan] Delta[dee] BETA[] gamma[]"));
  EXPECT_TRUE(list.removeGroup("Alpha"));
  EXPECT_TRUE(list.removeBuddy("GUS"));
  EXPECT_EQ(list.groupSize("omega"), 2);
  EXPECT_EQ(list.groupOf("dan"), QStringLiteral("OMEGA"));
  EXPECT_EQ(listText(list), QStringLiteral("Buddies[] OMEGA[cy,dan] Delta[dee] BETA[] gamma[]"));
}

// The upload lists buddies in the order they were made, wherever they moved.
TEST(BuddyList, UploadFollowsTheOrderBuddiesWereMade) {
  BuddyModel m;
  roster(m, "Buddies.ann:Buddies.bob:work.cy:");
  // Goes through the outgoing message, so the test compares the bytes that would be sent and not
  // just the order inside the list. It reads the list anew on each call and so sees later edits.
  auto bytes = [&] { return out::BuddySaveList(m.list().upload()).payload; };
  EXPECT_EQ(bytes(), QByteArray("Buddies.ann:Buddies.bob:work.cy:"));
  // The callable may return a result, as here the rename's NameCheck, or nothing, as in the reset
  // below.
  m.editList([](BuddyList &l) {
    l.addGroup("empty");
    l.addBuddy("Buddies", "dan");
    l.moveBuddy("ann", "work");
    return l.renameBuddy("bob", "Bobby");
  });
  // ann is still first although she moved to the end of work, and Bobby keeps bob's place. The
  // group "empty" leaves no trace, because an entry is written for a buddy and carries the group
  // only as its prefix.
  EXPECT_EQ(bytes(), QByteArray("work.ann:Buddies.Bobby:work.cy:Buddies.dan:"));
  m.editList([](BuddyList &l) { l.reset(); });
  EXPECT_EQ(bytes(), QByteArray());
}

TEST(BuddyRecords, TypedNamesAreCleaned) {
  const struct {
    const char *typed;
    // Dots, colons, semicolons and tabs are dropped, then each space left becomes an underscore,
    // outer ones too: "  work . " loses its dot and turns into "__work__". Separators must go
    // because the wire format splits on them.
    const char *buddy;
    // Group names keep inner spaces but lose outer ones, and the trimming has to follow the
    // removal of separators: ". a" first becomes " a" and then "a".
    const char *group;
  } cases[] = {
      {"my friend", "my_friend", "my friend"}, {"a.b:c;d", "abcd", "abcd"},
      {"  work . ", "__work__", "work"},       {". a", "_a", "a"},
      {"tab\there", "tabhere", "tabhere"},     {";:.", "", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(buddy::CleanBuddyName(c.typed), QLatin1String(c.buddy)) << c.typed;
    EXPECT_EQ(buddy::CleanGroupName(c.typed), QLatin1String(c.group)) << c.typed;
  }
}

// An edit in place keeps spaces and refuses a blank label.
TEST(BuddyRecords, RenamedNamesLoseOnlySeparators) {
  // Outer spaces survive as long as something else is left, so " a.b:c;d " gives " abcd ". If only
  // spaces remain once the separators are gone, as with " ;:. ", the result is empty, which
  // renameBuddy answers with NameCheck::Empty.
  const struct {
    const char *typed;
    const char *name;
  } cases[] = {
      {"my friend", "my friend"},
      {" a.b:c;d ", " abcd "},
      {"tab\there", "tabhere"},
      {"   ", ""},
      {" ;:. ", ""},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(buddy::CleanRenamedName(c.typed), QLatin1String(c.name)) << c.typed;
}

}  // namespace
