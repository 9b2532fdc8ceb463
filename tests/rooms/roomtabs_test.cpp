/*
 * Checks the bookkeeping behind the room window without opening one: which tab a room gets, which
 * tab is selected, and who is in each room. A test opens rooms by name, then addresses the tabs by
 * their position in the strip, which is not the index a tab carries. Most state sits in one
 * RoomTabs per test, so later expectations build on earlier steps and their order matters. The
 * last tests cover the caption and panel texts, and the plan that turns a parsed room message into
 * a coloured line and a sound.
 */
#include "rooms/roomtabs.h"
#include "connection/inrooms.h"
#include "rooms/roomlines.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a rejoin entry as "Lobby@1" when a comparison fails. gtest finds it by
// argument-dependent lookup, so it has to stay in the namespace of RoomTabs and not move into the
// unnamed one below.
void PrintTo(const RoomTabs::Rejoin &r, std::ostream *os) {
  *os << r.room.toStdString() << '@' << r.seconds;
}

namespace {

using How = RoomTabs::Opened::How;

// The tabs as "caption#index", in strip order.
QStringList strip(const RoomTabs &tabs) {
  QStringList out;
  for (int i = 0; i < tabs.count(); ++i) out << tabs.at(i).caption + u'#' + QString::number(tabs.at(i).index);
  return out;
}

// A gap in the indexes is not filled. With Lobby 1, Help 2 and Poker 3, leaving Help keeps 3 as
// the highest, so Games gets 4; leaving Poker makes 2 the highest, so Games gets 3 again.
TEST(RoomTabs, TheFirstRoomTakesTheDesignTabAndLaterOnesTheHighestIndexPlusOne) {
  // Steps: "+room" a join confirmed, "-room" that room left (selected, then left).
  const struct {
    const char *steps;
    const char *strip;  // after the steps
  } cases[] = {
      {"+Lobby", "Lobby#1"},
      {"+Lobby +Help", "Lobby#1 Help#2"},
      {"+Lobby +Help +Poker -Poker +Games", "Lobby#1 Help#2 Games#3"},
      {"+Lobby +Help +Poker -Help +Games", "Lobby#1 Poker#3 Games#4"},
      {"+Lobby +Help +Poker -Lobby -Help +Games +More", "Poker#3 Games#4 More#5"},
      // A join confirmed again for a tab there (any letter case) makes none.
      {"+Lobby +Help +LOBBY +help", "Lobby#1 Help#2"},
  };
  for (const auto &c : cases) {
    RoomTabs tabs;
    // A new strip already holds one tab, with an empty caption and index 0. The first room takes
    // it over, which is why one join gives one tab and not two.
    EXPECT_EQ(strip(tabs), QStringList{QStringLiteral("#0")});
    // Steps are split at blanks, so a room name in the table cannot contain one.
    for (const QString &step : QString::fromLatin1(c.steps).split(u' ')) {
      const QString room = step.mid(1);
      if (step.startsWith(u'+')) {
        tabs.open(room);
      } else {
        // The result of find is dereferenced unchecked: a "-room" step must name a room that is
        // open at that point.
        tabs.select(*tabs.find(room));
        tabs.remove(tabs.selected());
      }
    }
    EXPECT_EQ(strip(tabs).join(u' '), QString::fromLatin1(c.strip)) << c.steps;
  }
}

TEST(RoomTabs, AnOpenedRoomIsOnAndSelectedAndAnUnreadMarkSurvivesTheSwitch) {
  RoomTabs tabs;
  EXPECT_EQ(tabs.open(QStringLiteral("Lobby")).how, How::TookOverDesignTab);
  const RoomTabs::Opened help = tabs.open(QStringLiteral("Help"));
  EXPECT_EQ(help.how, How::Added);
  EXPECT_EQ(help.position, 1);
  EXPECT_EQ(tabs.selected(), 1);
  // Opening Help selected it, so Lobby's picture had to change although nothing was done to Lobby
  // itself.
  EXPECT_EQ(tabs.at(0).image, kOtherTabImage);
  EXPECT_EQ(tabs.at(1).image, kSelectedTabImage);

  tabs.setImage(0, 3);  // a line arrived in Lobby
  // Help is selected already. Selecting it again must leave the mark on Lobby alone; only
  // selecting Lobby itself replaces it.
  tabs.select(1);
  EXPECT_EQ(tabs.at(0).image, 3);
  tabs.select(0);
  EXPECT_EQ(tabs.at(0).image, kSelectedTabImage);
  EXPECT_EQ(tabs.at(1).image, kOtherTabImage);

  // Cut off and confirmed again: the same tab, "on" and selected.
  tabs.setUsers(1, {QStringLiteral("Ann")});
  // Going off also empties the user list, while the tab keeps its position 1 and its index 2 for
  // the room's return.
  tabs.setOff(1);
  EXPECT_EQ(tabs.at(1).state, RoomState::Off);
  EXPECT_TRUE(tabs.at(1).users.isEmpty());
  const RoomTabs::Opened again = tabs.open(QStringLiteral("HELP"));
  EXPECT_EQ(again.how, How::Existing);
  EXPECT_EQ(again.index, 2);
  EXPECT_EQ(tabs.at(1).state, RoomState::On);
  EXPECT_EQ(tabs.at(1).caption, QStringLiteral("Help")) << "the caption keeps its first letter case";
  EXPECT_EQ(tabs.selected(), 1);
}

TEST(RoomTabs, UsersDecideWhetherTheMemberIsInARoom) {
  RoomTabs tabs;
  // The design tab's caption is empty, so an empty name is the one that a plain comparison of
  // captions would match.
  EXPECT_FALSE(tabs.IsInRoom(QString())) << "the design tab is no room";
  tabs.open(QStringLiteral("Lobby"));
  tabs.open(QStringLiteral("Help Desk"));
  tabs.open(QStringLiteral("Quiet"));
  // Four names give three users, as the empty one is skipped. The marks set the level and are cut
  // from the nick: "@" with a superscript three gives 5, "@" alone 2, no mark 1.
  tabs.setUsers(0, {QStringLiteral("@\u00b3Boss"), QString(), QStringLiteral("@Mod"), QStringLiteral("Ann")});
  tabs.setUsers(1, {QStringLiteral("@\u00b9Helper")});
  EXPECT_EQ(tabs.at(0).users, (QList<RoomUser>{{"Boss", 5}, {"Mod", 2}, {"Ann", 1}}));
  EXPECT_EQ(tabs.at(1).users, (QList<RoomUser>{{"Helper", 3}}));

  EXPECT_TRUE(tabs.IsInRoom(QStringLiteral("lobby")));
  EXPECT_FALSE(tabs.IsInRoom(QStringLiteral("Quiet"))) << "no users yet";
  EXPECT_FALSE(tabs.IsInRoom(QStringLiteral("Elsewhere")));
  // Quiet is open but has no users, so it is left out. Each name ends with a semicolon, the last
  // one too.
  EXPECT_EQ(tabs.ListActiveRooms(), QStringLiteral("Lobby;Help Desk;"));
  tabs.setOff(0);
  EXPECT_FALSE(tabs.IsInRoom(QStringLiteral("Lobby"))) << "a room cut off does not count";
  EXPECT_EQ(tabs.ListActiveRooms(), QStringLiteral("Help Desk;"));

  // Every room, in strip order, one second apart, whatever its state.
  EXPECT_EQ(tabs.rejoinPlan(), (QList<RoomTabs::Rejoin>{{"Lobby", 1}, {"Help Desk", 2}, {"Quiet", 3}}));
  // With only the design tab there is nothing to rejoin; an entry with an empty room name would be
  // wrong.
  EXPECT_TRUE(RoomTabs().rejoinPlan().isEmpty());
}

// The user lists of all rooms share the bounds: a list takes what the other
// rooms leave, in the server's order, and a room's own earlier list does
// not count against its next.
TEST(RoomTabs, UserListsShareTheirBoundsOverAllRooms) {
  // Builds "@a0", "@a1" and so on, padded with x up to the length. A length of 0 leaves the names
  // as they are, since leftJustified does not cut longer text.
  const auto names = [](const QString &prefix, int count, qsizetype length = 0) {
    QStringList out;
    for (int i = 0; i < count; ++i)
      out << QStringLiteral("@%1%2").arg(prefix).arg(i).leftJustified(int(length), u'x');
    return out;
  };
  RoomTabs tabs;
  tabs.open(QStringLiteral("Lobby"));
  tabs.open(QStringLiteral("Help Desk"));
  EXPECT_EQ(tabs.setUsers(0, names("a", 15000)), 0);
  // setUsers returns how many names found no place. Of 25000 names in both rooms, those past
  // kMostUsers are turned away, all from the second list.
  EXPECT_EQ(tabs.setUsers(1, names("b", 10000)), 10000 + 15000 - RoomTabs::kMostUsers);
  EXPECT_EQ(tabs.at(1).users.size(), RoomTabs::kMostUsers - 15000);
  EXPECT_EQ(tabs.at(1).users.first(), (RoomUser{"b0", 2}));
  // Help now fills the total up to kMostUsers, so these 15000 fit only if Lobby's old list is
  // taken off first.
  EXPECT_EQ(tabs.setUsers(0, names("a", 15000)), 0) << "the room's own list does not count";
  tabs.setOff(0);
  EXPECT_EQ(tabs.setUsers(1, names("b", 10000)), 0) << "a room cut off holds no users";

  // Long names fill the characters first.
  const qsizetype length = RoomTabs::kMostUserText / 4;
  // Three names of a quarter each take three quarters of the text bound. Help then has space for
  // one of its three, so two are turned away. Lobby is still off here, yet its new list counts.
  EXPECT_EQ(tabs.setUsers(0, names("c", 3, length)), 0);
  EXPECT_EQ(tabs.setUsers(1, names("d", 3, length)), 2) << "the other room's long names leave room for one";
  EXPECT_EQ(tabs.at(1).users.size(), 1);
}

TEST(RoomTabs, AtMostTheMostRoomsAreOpen) {
  RoomTabs tabs;
  EXPECT_FALSE(tabs.full()) << "the design tab is no room";
  for (int i = 0; i < RoomTabs::kMostRooms; ++i) {
    EXPECT_FALSE(tabs.full()) << i;
    // The first room takes over the design tab, so the strip ends with exactly kMostRooms tabs.
    tabs.open(QStringLiteral("Room%1").arg(i));
  }
  EXPECT_TRUE(tabs.full());
  tabs.remove(3);
  EXPECT_FALSE(tabs.full());
}

TEST(RoomTabs, StatusTexts) {
  EXPECT_EQ(roomstatus::WindowCaption(1, QStringLiteral("Lobby")), QStringLiteral("1 Channel: (Lobby)"));
  EXPECT_EQ(roomstatus::WindowCaption(3, QStringLiteral("Lobby")), QStringLiteral("3 Channels: (Lobby)"));
  EXPECT_EQ(roomstatus::UsersPanel(0), QStringLiteral("Users: 0"));
  EXPECT_EQ(roomstatus::ChannelPanel(QStringLiteral("Lobby")), QStringLiteral("Channel: Lobby"));
}

TEST(RoomLines, WhoSaidALineDecidesItsColoursMarkAndSound) {
  ColorScheme colours;
  const QStringList ignore{QStringLiteral("Pest")};
  const struct {
    const char *payload;
    bool dropped;
    qint64 nick, text;
    bool highlight;
    int sound;
    bool soundFirst;
  } cases[] = {
      {"Lobby:**ChanHost:Welcome: enjoy", false, colours.color7, colours.color8, false, kRoomHostSound, true},
      {"Lobby:**chanhost:hi", false, colours.color5, colours.color6, true, kRoomMessageSound, false},
      {"Lobby:alice:my own", false, colours.color9, colours.color10, false, 0, false},
      {"Lobby:Bob:hello", false, colours.color5, colours.color6, true, kRoomMessageSound, false},
      {"Lobby:pEST:noise", true, 0, 0, false, 0, false},
  };
  for (const auto &c : cases) {
    const auto message = in::RoomText::parse(QByteArray(c.payload));
    ASSERT_TRUE(message.value) << c.payload;
    // Letter case matters only for the host: "**chanhost" is treated like any other member, while
    // "alice" counts as the member's own nick and "pEST" as the ignored Pest.
    const RoomMessagePlan plan = PlanRoomMessage(*message.value, QStringLiteral("Alice"), ignore, colours);
    EXPECT_EQ(plan.dropped, c.dropped) << c.payload;
    // For a dropped message only the flag counts; the colours and sound in its table row are
    // fillers.
    if (c.dropped) continue;
    EXPECT_EQ(plan.line.room, QStringLiteral("Lobby"));
    EXPECT_EQ(plan.line.label, message.value->nick + u':');
    EXPECT_EQ(plan.line.text, message.value->text);
    EXPECT_EQ(plan.line.nickColour, c.nick) << c.payload;
    EXPECT_EQ(plan.line.textColour, c.text) << c.payload;
    EXPECT_FALSE(plan.line.bold);
    EXPECT_EQ(plan.line.highlight, c.highlight) << c.payload;
    EXPECT_EQ(plan.sound, c.sound) << c.payload;
    EXPECT_EQ(plan.soundFirst, c.soundFirst) << c.payload;
  }
}

TEST(RoomLines, ANameTypedIntoTheInviteNoteIsShownAsTyped) {
  // The line's text is markup, so the typed name has to be escaped or its tags would take effect.
  // The bold tags around it are the notice's own.
  const RoomLineParts line = roomnotice::Invited(QStringLiteral("Lobby"), QStringLiteral("<i>Bob</i>"));
  EXPECT_EQ(line.text, QStringLiteral("\u2022 Invited <b>&lt;i&gt;Bob&lt;/i&gt;</b> to <b>Lobby</b>"));
  EXPECT_EQ(line.label, QStringLiteral("Console: "));
}

}  // namespace
