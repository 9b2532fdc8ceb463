/*
 * Runs the chat window against a recording sender, with hooks and sounds that write down what they
 * were asked, so a test compares what the user did with what went out. Rooms open as the server
 * confirms them, by OpenRoomTab() and SetRoomUsers(); lines are then typed, links clicked or menu
 * items triggered. Two numbers name a room: its position in the tab strip, from 0, and its room
 * index, from 1, which stays with its controls when other tabs go. The tests cover tabs, commands,
 * history, marks, being cut off and rejoining, links and the flood meter.
 */
#include "connection/floodmeters.h"
#include "connection/inrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/session.h"
#include "rooms/chatline.h"
#include "rooms/inputhistory.h"
#include "rooms/roomhooks.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "rooms/windows/roompictures.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/linkrecorder.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The window gets pointers to these members, so they must outlive it; the destructor deletes the
// window in its body, before the members go.
class Rooms : public ::testing::Test {
 protected:
  TempHome home;
  Session session;
  ChatSettings settings{&session, nullptr};
  RecordingSender sender;
  InputHistory history;
  RoomHooks hooks;
  FloodMeters meters;
  QList<int> sounds;
  QStringList calls;  // what the hooks were asked
  QPointer<ChatRoom> room;

  Rooms() {
    // Lines from this nick count as one's own, whatever the case: a line from ALICE gets the own
    // colours and leaves no unread mark.
    session.MyNick = QStringLiteral("Alice");
    session.FloodLimit = 5;
    settings.timestamp = 0;
    hooks.requestWeather = [this](const QString &r, const QString &code, int k) {
      calls << QStringLiteral("weather %1 %2 %3").arg(r, code).arg(k);
    };
    hooks.requestRadioInfo = [this](const QString &r, int k) {
      calls << QStringLiteral("radio %1 %2").arg(r).arg(k);
    };
    hooks.playStream = [this](const QString &address) { calls << QStringLiteral("play ") + address; };
    hooks.showWindow = [this](RoomCommandKind kind) {
      calls << QStringLiteral("window %1").arg(static_cast<int>(kind));
    };
    hooks.exitApplication = [this] { calls << QStringLiteral("exit"); };
    room = make();
  }
  // Null when the test has already seen the window destroy itself, and then nothing is deleted.
  ~Rooms() override { delete room.data(); }

  // Each call gives a new window on the same session, settings, sender and history. The caller
  // keeps it in room, which the destructor deletes, so a second call belongs after the first
  // window is gone.
  ChatRoom *make() {
    ChatRoom::Services s;
    s.session = &session;
    s.settings = &settings;
    s.sender = &sender;
    s.history = &history;
    s.hooks = &hooks;
    s.floodMeters = &meters;
    s.playSound = [this](int soundEvent) { sounds << soundEvent; };
    return new ChatRoom(s);
  }

  // What went out, as "type/subtype payload".
  QStringList sent() const {
    // The payload is joined on after the numbers are filled in, so a percent sign in it is not
    // taken for a place marker. A join of Lobby reads "2/4 Lobby".
    QStringList out;
    for (const OutMessage &m : sender.sent)
      out << QStringLiteral("%1/%2 ").arg(m.type).arg(m.subtype) + QString::fromLatin1(m.payload);
    return out;
  }
  // Opens rooms as the server confirms them, each with users.
  void join(const QStringList &rooms) {
    // Each room opened becomes the selected one, so the last name in the list is in front
    // afterwards.
    for (const QString &r : rooms) {
      room->OpenRoomTab(r);
      room->SetRoomUsers(r, {QStringLiteral("Alice"), QStringLiteral("Bob")});
    }
  }
  // Asks by room index, not by tab position: once Lobby is left, R&D sits at position 0 but still
  // has index 2.
  QLineEdit *input() const { return room->input(room->selectedRoomIndex()); }
  void type(const QString &text) {
    input()->setText(text);
    QTest::keyClick(input(), Qt::Key_Return);
  }
  // Takes a room index, and the room must still be open, since view() gives null for one that was
  // left.
  QStringList lines(int roomIndex) const {
    QStringList out;
    for (const QString &l : room->view(roomIndex)->page().lines()) out << l;
    return out;
  }
  bool sawLine(int roomIndex, const QString &part) const {
    for (const QString &l : lines(roomIndex))
      if (l.contains(part)) return true;
    return false;
  }
};

TEST_F(Rooms, JoinedRoomsOpenTabsByTheIndexRuleAndLeavingTheLastClosesTheWindow) {
  EXPECT_FALSE(room->isVisible()) << "made hidden";
  room->OpenRoomTab(QStringLiteral("Lobby"));
  EXPECT_TRUE(room->isVisible());
  EXPECT_EQ(room->tabStrip()->count(), 1);
  EXPECT_EQ(room->selectedRoomIndex(), 1);
  EXPECT_EQ(room->windowTitle(), QStringLiteral("1 Channel: (Lobby)"));
  EXPECT_EQ(room->title(), QStringLiteral("Lobby"));
  // The name differs in case from the tab's and still finds it; the status panel keeps the tab's
  // own spelling.
  room->SetRoomUsers(QStringLiteral("LOBBY"), {QStringLiteral("@\u00b3Boss"), QStringLiteral("Ann")});
  EXPECT_EQ(room->statusPanel(1), QStringLiteral("Channel: Lobby"));
  EXPECT_EQ(room->statusPanel(2), QStringLiteral("Users: 2"));
  const QAbstractItemModel *users = room->userList(1)->model();
  ASSERT_EQ(users->rowCount(), 2);
  EXPECT_EQ(users->index(0, 1).data().toString(), QStringLiteral("Boss"));
  EXPECT_EQ(users->index(0, 2).data().toString(), QStringLiteral("5"));

  room->OpenRoomTab(QStringLiteral("R&D"));
  room->OpenRoomTab(QStringLiteral("lobby"));  // confirmed again: no new tab
  EXPECT_EQ(room->tabStrip()->count(), 2);
  EXPECT_EQ(room->tabStrip()->tabText(1), QStringLiteral("R&&D")) << "an outside caption, not a mnemonic";
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("Lobby"));
  EXPECT_EQ(room->windowTitle(), QStringLiteral("2 Channels: (Lobby)"));
  EXPECT_TRUE(room->input(1)->isVisible());
  EXPECT_FALSE(room->input(2)->isVisible());

  // Esc leaves the selected room once; the other is selected.
  QTest::keyClick(room->input(1), Qt::Key_Escape);
  // The sender is not cleared in this test, so this entry is still at the head of the list when
  // the window closes below.
  EXPECT_EQ(sent(), QStringList{QStringLiteral("2/6 Lobby")});
  EXPECT_EQ(room->tabStrip()->count(), 1);
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("R&D"));
  EXPECT_EQ(room->view(1), nullptr) << "the left room's controls are gone";

  // The last room: the window closes and leaves every room at once.
  room->menuItem(QStringLiteral("closewin"))->trigger();
  // The last room gets no "2/6" of its own; one "leaveall" covers whatever is still open.
  EXPECT_EQ(sent(), (QStringList{QStringLiteral("2/6 Lobby"), QStringLiteral("1/9 leaveall")}));
  EXPECT_TRUE(waitUntil([&] { return room.isNull(); })) << "closing destroys the window";

  // A fresh window starts again from the design tab.
  room = make();
  room->OpenRoomTab(QStringLiteral("Help"));
  EXPECT_EQ(room->selectedRoomIndex(), 1);
}

TEST_F(Rooms, TheInputLineIsACommandOrALineForTheRoomAndIsActedOnOnce) {
  join({QStringLiteral("Lobby"), QStringLiteral("Help")});
  // Position 0 in the strip is Lobby, whose controls have room index 1.
  room->selectTab(0);
  const struct {
    const char *typed;
    const char *sends;    // frames sent, joined by "|"
    const char *remains;  // the input afterwards
    int history;          // entries added
    const char *hook;     // what a hook was asked, or null
  } cases[] = {
      {" hello: there ", "2/7 Lobby: hello: there ", "", 1, nullptr},
      {"    ", "", "    ", 0, nullptr},
      {"/join Poker Talk", "2/4 Poker Talk", "", 0, nullptr},
      {"/join HELP", "", "/join HELP", 0, nullptr},  // already there: its tab is shown
      {"/weather 9021x", "", "/weather 9021x", 0, nullptr},
      {"/weather  90210 ", "", "", 1, "weather Lobby 90210 1"},
      {"/radio", "", "", 1, "radio Lobby 1"},
      {"/aboutus", "", "", 1, "window 9"},
      {"/clear", "", "", 0, nullptr},
      {"/invite <b>Bob</b>", "2/3 <b>Bob</b>;Lobby", "", 1, nullptr},
      {"/exit", "", "/exit", 0, "exit"},
      {"/news now", "2/7 Lobby:/news now", "", 1, nullptr},
      {"caf\u00e9 \u65e5", "", "caf\u00e9 \u65e5", 0, nullptr},  // a character the wire cannot carry
  };
  for (const auto &c : cases) {
    // Selected afresh in each pass, because "/join HELP" brings the other room forward.
    room->selectTab(0);
    sender.sent.clear();
    calls.clear();
    // The history grows from case to case, so each is judged by how many entries it adds.
    const qsizetype before = history.entries().size();
    type(QString::fromUtf8(c.typed));
    EXPECT_EQ(sent().join(u'|'), QString::fromUtf8(c.sends)) << c.typed;
    // Read from Lobby's input by its index: after "/join HELP" the selected input is the one in
    // Help, which is empty.
    EXPECT_EQ(room->input(1)->text(), QString::fromUtf8(c.remains)) << c.typed;
    EXPECT_EQ(history.entries().size() - before, c.history) << c.typed;
    EXPECT_EQ(calls, c.hook ? QStringList{QString::fromLatin1(c.hook)} : QStringList()) << c.typed;
    // The history keeps the line as typed, with its outer spaces, even where the command drops
    // them: "/weather  90210 " asks for 90210 but is recalled unchanged.
    if (c.history) {
      EXPECT_EQ(history.entries().last(), QString::fromUtf8(c.typed));
    }
    // Closes what a refused command put up, such as the box for "/join HELP", before the next case
    // is typed.
    for (QMessageBox *box : room->findChildren<QMessageBox *>()) box->close();
  }
  EXPECT_TRUE(sawLine(1, QStringLiteral("&lt;b&gt;Bob&lt;/b&gt;")))
      << "the invite note shows the name as typed";

  // Enter pressed twice sends the line once; the second finds the input empty.
  sender.sent.clear();
  input()->setText(QStringLiteral("once"));
  // The first Return sends the line and empties the input, so the second Return and the click on
  // the button have nothing to send.
  QTest::keyClick(input(), Qt::Key_Return);
  QTest::keyClick(input(), Qt::Key_Return);
  room->sendButton()->click();
  EXPECT_EQ(sent(), QStringList{QStringLiteral("2/7 Lobby:once")});

  // Up and Down walk the one history from any room.
  room->selectTab(1);
  // The newest entries are "/news now" and then "once", because the line with the character that
  // cannot be sent added none. Both were typed in Lobby and are recalled here in Help.
  QTest::keyClick(input(), Qt::Key_Up);
  EXPECT_EQ(input()->text(), QStringLiteral("once"));
  QTest::keyClick(input(), Qt::Key_Up);
  EXPECT_EQ(input()->text(), QStringLiteral("/news now"));
  QTest::keyClick(input(), Qt::Key_Down);
  EXPECT_EQ(input()->text(), QStringLiteral("once"));
  QTest::keyClick(input(), Qt::Key_Down);
  EXPECT_EQ(input()->text(), QStringLiteral("once")) << "never past the newest";
}

TEST_F(Rooms, AJoinOfARoomAlreadyOpenShowsItsTabUnlessTheRoomIsCutOff) {
  join({QStringLiteral("Lobby"), QStringLiteral("Help")});
  // Typed in Help, the room join() opened last. The box repeats the name as typed, not as the tab
  // spells it.
  type(QStringLiteral("/join lobby"));
  ASSERT_NE(room->lastBox(), nullptr);
  EXPECT_EQ(room->lastBox()->text(), QStringLiteral("You are already located in channel: lobby!"));
  EXPECT_EQ(room->lastBox()->windowTitle(), QStringLiteral("Error: Already located in channel.."));
  EXPECT_TRUE(sender.sent.isEmpty());
  // The room addressed comes forward at once, for what the member types
  // next; the box stays until it is read, and the line typed stays where
  // it was typed.
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("Lobby"));
  EXPECT_TRUE(room->lastBox()->isVisible());
  // This is Lobby's input now, as the selection has moved; the command itself is looked for in
  // Help on the next line.
  EXPECT_EQ(input()->text(), QString());
  EXPECT_EQ(room->input(*room->FindRoomTab(QStringLiteral("Help")))->text(), QStringLiteral("/join lobby"));
  room->lastBox()->close();
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("Lobby"));

  // The console's way: the same for a room by another name's case.
  room->ShowAlreadyInRoom(QStringLiteral("HELP"));
  EXPECT_EQ(room->lastBox()->text(), QStringLiteral("You are already located in: HELP!"));
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("Help"));
  room->lastBox()->close();
  EXPECT_TRUE(room->HasRoomTab(QStringLiteral("lobby")));
  EXPECT_EQ(room->InviteRooms(), (QStringList{"Lobby", "Help"}));

  room->SetRoomOff(QStringLiteral("Lobby"), QStringLiteral("cut"));
  // Lobby has a tab but is off, so neither call shows the box for a room already open: Silent does
  // nothing, and RoomLink asks the server again.
  room->JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::Silent);
  EXPECT_TRUE(sender.sent.isEmpty()) << "an on-join command waits for the rejoin";
  room->JoinRoom(QStringLiteral("Lobby"), RoomDirectory::JoinAsk::RoomLink);
  EXPECT_EQ(sent(), QStringList{QStringLiteral("2/4 Lobby")});
  // Lobby stays off the list after its join was sent, since the server has not confirmed it yet.
  EXPECT_EQ(room->ListActiveRooms(), QStringLiteral("Help;"));
}

TEST_F(Rooms, LinesShowInTheirRoomWithTheirColoursMarksAndSounds) {
  join({QStringLiteral("Lobby"), QStringLiteral("Help")});  // Help selected
  // Lower case here, PEST in the message: ignoring goes by the name without its case.
  settings.IgnoreList = {QStringLiteral("pest")};
  const ColorScheme colours;
  // The expected markup is built with NickPart() and TextPart() from the same settings, so the
  // checks below are about which colours a line gets, not about how the markup is written.
  const ChatLineSettings look = ChatLineSettings::from(settings);
  // Takes a payload of room, nick and text parted by colons. The parse result is used unchecked,
  // so the payload must be well formed; the text may hold more colons, as in "Welcome: enjoy".
  auto said = [&](const char *payload) {
    room->ShowRoomMessage(*in::RoomText::parse(QByteArray(payload)).value);
  };

  said("lobby:**ChanHost:Welcome: enjoy");
  said("Lobby:ALICE:my own");
  said("Lobby:PEST:noise");
  // Three lines and one sound: the ignored line makes none, and neither a repeated sound nor one
  // for each line would pass.
  EXPECT_EQ(sounds, QList<int>{3});
  EXPECT_EQ(room->tabs().at(0).image, 1) << "no unread mark from the server or oneself";
  said("Lobby:Bob:hi <b>all</b>");
  EXPECT_EQ(sounds, (QList<int>{3, 2}));
  EXPECT_EQ(room->tabs().at(0).image, 3);
  // The strip shows each tab's image, also after more lines for the same tab.
  const auto shows = [&](int position, int image) {
    // Copies of one icon share a cache key, so equal keys mean that the strip was given this very
    // picture, with no need to compare pixels.
    return room->tabStrip()->tabIcon(position).cacheKey() == roompictures::tab(image).cacheKey();
  };
  EXPECT_TRUE(shows(0, 3));
  EXPECT_TRUE(shows(1, 2));
  said("Nowhere:Bob:lost");
  EXPECT_EQ(sounds, (QList<int>{3, 2, 2})) << "a room without a tab still sounds";

  const QStringList lobby = lines(1);
  // Four lines were addressed to Lobby; the one from the ignored user was not added.
  ASSERT_EQ(lobby.size(), 3);
  EXPECT_TRUE(
      lobby[0].contains(NickPart(QStringLiteral("**ChanHost:"), {colours.color7, 0, false, 2}, look)));
  EXPECT_TRUE(lobby[0].contains(QStringLiteral("Welcome: enjoy")));
  EXPECT_TRUE(lobby[1].contains(NickPart(QStringLiteral("ALICE:"), {colours.color9, 0, false, 2}, look)));
  EXPECT_TRUE(lobby[1].contains(TextPart(QStringLiteral("my own "), {0, colours.color10, false, 2})));
  EXPECT_TRUE(lobby[2].contains(NickPart(QStringLiteral("Bob:"), {colours.color5, 0, false, 2}, look)));
  EXPECT_TRUE(lobby[2].contains(TextPart(QStringLiteral("hi <b>all</b> "), {0, colours.color6, false, 2})));
  EXPECT_TRUE(lines(2).isEmpty());

  // Selecting the tab reads it.
  room->selectTab(0);
  // Pictures are 2 for the selected tab, 1 for another with nothing new and 3 for another with
  // unread lines. Lobby goes from 3 to 2 and Help from 2 to 1.
  EXPECT_EQ(room->tabs().at(0).image, 2);
  EXPECT_EQ(room->tabs().at(1).image, 1);
  EXPECT_TRUE(shows(0, 2));
  EXPECT_TRUE(shows(1, 1));
  said("Help:Bob:over here");
  said("Help:Bob:still here");
  EXPECT_TRUE(shows(1, 3));
  room->selectTab(1);
  EXPECT_TRUE(shows(0, 1));
  EXPECT_TRUE(shows(1, 2));

  // A private message shown in the rooms goes to every tab, "off" ones too.
  room->SetRoomOff(QStringLiteral("Help"), QStringLiteral("gone"));
  // The result counts the tabs that got the line: Lobby and Help, although Help has just been set
  // off.
  EXPECT_EQ(room->ShowPMInRooms(QStringLiteral("Carol"), QStringLiteral("psst")), 2);
  EXPECT_TRUE(sawLine(2, QStringLiteral(" ** Carol:")));
}

// The window sets a tab's picture only when it changes, so every path that
// changes one must reach the strip.
TEST_F(Rooms, TheStripShowsEachTabsPictureThroughJoinsMarksSwitchesAndLeaves) {
  // Pictures as "1 2* 3", the selected tab marked: as the tabs hold them,
  // and as the strip shows them.
  const auto held = [&] {
    QStringList out;
    for (int i = 0; i < room->tabs().count(); ++i)
      out << QString::number(room->tabs().at(i).image) + (i == room->tabs().selected() ? "*" : "");
    return out.join(u' ');
  };
  const auto shown = [&] {
    QStringList out;
    const QTabBar *strip = room->tabStrip();
    for (int i = 0; i < strip->count(); ++i) {
      // Stays 0 when the strip's icon is none of the three pictures, which then cannot match what
      // held() gives.
      int picture = 0;
      for (int p = 1; p <= 3; ++p)
        if (strip->tabIcon(i).cacheKey() == roompictures::tab(p).cacheKey()) picture = p;
      out << QString::number(picture) + (i == strip->currentIndex() ? "*" : "");
    }
    return out.join(u' ');
  };
  const auto mention = [&](const QString &name) {
    room->AddRoomLine(name, QStringLiteral("Bob:"), ChatText(QStringLiteral("hi Alice")), 0, 0, false, 2,
                      true);
  };
  // The steps build on each other, so their order counts. From "1 1 2*" the mention makes "3 1
  // 2*"; the click on Help takes the star there and drops Poker to 1, while Lobby keeps its 3
  // until it is read.
  const struct {
    const char *step;
    std::function<void()> act;
    const char *pictures;
  } steps[] = {
      {"the first room", [&] { join({QStringLiteral("Lobby")}); }, "2*"},
      {"a second room", [&] { join({QStringLiteral("Help")}); }, "1 2*"},
      {"a third room", [&] { join({QStringLiteral("Poker")}); }, "1 1 2*"},
      {"a mention in a room not shown", [&] { mention(QStringLiteral("Lobby")); }, "3 1 2*"},
      {"a click on the strip", [&] { room->tabStrip()->setCurrentIndex(1); }, "3 2* 1"},
      {"the marked room read", [&] { room->selectTab(0); }, "2* 1 1"},
      {"the room left", [&] { room->LeaveRoom(); }, "2* 1"},
      {"a room open already joined again", [&] { room->OpenRoomTab(QStringLiteral("poker")); }, "1 2*"},
  };
  for (const auto &s : steps) {
    s.act();
    EXPECT_EQ(held(), s.pictures) << s.step;
    EXPECT_EQ(shown(), held()) << s.step;
  }
}

TEST_F(Rooms, ACutOffRoomKeepsItsLinesAndComesBackOnItsRejoinTimer) {
  // Shortens the rejoin delays, so that the wait below does not take the seconds that the lines
  // announce.
  Clock::setScale(0.01);
  join({QStringLiteral("Lobby"), QStringLiteral("Help"), QStringLiteral("Poker")});
  room->selectTab(1);

  for (const QString &r : room->RoomCaptions())
    room->SetRoomOff(r, QStringLiteral("You have been disconnected"));
  room->SetRoomsOffline();
  // Offline, the number of users is unknown and shown as a question mark; after ClickIt() the
  // panel shows the emptied list's count of 0.
  EXPECT_EQ(room->statusPanel(2), QStringLiteral("Users: ?"));
  EXPECT_FALSE(room->sendButton()->isEnabled());
  EXPECT_FALSE(room->smileyButton()->isEnabled());
  EXPECT_TRUE(room->input(2)->isEnabled()) << "the input line keeps the keyboard";
  EXPECT_EQ(room->userList(2)->model()->rowCount(), 0);
  EXPECT_FALSE(room->userList(2)->isEnabled());
  EXPECT_TRUE(sawLine(3, QStringLiteral("You have been disconnected")));
  room->ClickIt();
  EXPECT_EQ(room->statusPanel(2), QStringLiteral("Users: 0"));
  // The input still takes keys while its room is off, so Return has to be answered: the line is
  // shown in the room as not sent, and the input is emptied.
  type(QStringLiteral("not now"));
  EXPECT_TRUE(sender.sent.isEmpty()) << "an input that is off sends nothing";
  EXPECT_TRUE(sawLine(2, QStringLiteral("Not sent"))) << "the line was dropped without a word";
  EXPECT_TRUE(sawLine(2, QStringLiteral(": not now")));
  EXPECT_EQ(room->input(2)->text().toStdString(), "");

  // The delay grows by a second with the tab's place in the strip, 1, 2 and 3 here, so the rooms
  // ask to rejoin one after another and not at once.
  room->ScheduleRejoin();
  EXPECT_TRUE(sawLine(1, QStringLiteral("Rejoining chat room in 1 second(s).")));
  EXPECT_TRUE(sawLine(2, QStringLiteral("Rejoining chat room in 2 second(s).")));
  EXPECT_TRUE(sawLine(3, QStringLiteral("Rejoining chat room in 3 second(s).")));
  EXPECT_EQ(room->pendingRejoins(), 3);
  // A rejoin leaves the count when its timer has fired. The test stops here if that does not
  // happen, as the list of joins would be incomplete.
  ASSERT_TRUE(waitUntil([&] { return room->pendingRejoins() == 0; }));
  EXPECT_EQ(sent(), (QStringList{"2/4 Lobby", "2/4 Help", "2/4 Poker"})) << "in strip order";

  // The server confirms: the tab is "on" again, selected, and usable.
  room->OpenRoomTab(QStringLiteral("help"));
  EXPECT_TRUE(room->input(2)->isEnabled());
  EXPECT_TRUE(room->sendButton()->isEnabled());
  EXPECT_EQ(room->selectedRoom(), QStringLiteral("Help"));
  // The scale is set on the class and not on the fixture, so it is put back by hand for the tests
  // that follow.
  Clock::setScale(1);
}

TEST_F(Rooms, LinksJoinPlayOrOpenOutsideAndMenusActOnTheSelectedRoom) {
  // Takes the addresses meant for outside, so the test can compare them.
  LinkRecorder outside;
  join({QStringLiteral("Lobby")});
  ChatView *view = room->view(1);
  const struct {
    ViewLink link;
    const char *sends;
    const char *hook;
  } cases[] = {
      {{"join", "tav://Help%20Desk/"}, "2/4 Help Desk", nullptr},
      {{"join", "tav://LOBBY"}, "", nullptr},  // already there: the box
      {{"join", "tav://"}, "", nullptr},       // names no room: nothing asked
      {{"", "tav://Poker%20Talk"}, "2/4 Poker Talk", nullptr},
      {{"radio", "http://radio.example:8000/"}, "", "play http://radio.example:8000/"},
      {{"nick", "Bob"}, "", nullptr},
      {{"", "https://example.org/a"}, "", nullptr},
  };
  for (const auto &c : cases) {
    sender.sent.clear();
    calls.clear();
    Q_EMIT view->linkClicked(c.link);
    EXPECT_EQ(sent().join(u'|'), QString::fromLatin1(c.sends)) << c.link.target.toStdString();
    EXPECT_EQ(calls, c.hook ? QStringList{QString::fromLatin1(c.hook)} : QStringList());
    if (room->lastBox()) room->lastBox()->close();
  }
  // One entry after the whole table: the radio address went to the hook, and the room links did
  // not go outside.
  EXPECT_EQ(outside.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a"))});

  Q_EMIT view->linkHovered({QString(), QStringLiteral("tav://Help")});
  EXPECT_EQ(view->toolTip(), QStringLiteral("Help"));
  Q_EMIT view->linkHovered({});
  EXPECT_EQ(view->toolTip(), QStringLiteral("Chat Window"));

  // The view's menu, from a right click: copy offered, the room named.
  QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
  // Sent to the viewport, the child of a scrolling view that gets its mouse events.
  QApplication::sendEvent(view->viewport(), &right);
  QMenu *menu = room->viewMenu();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(room->menuItem(QStringLiteral("closewin"))->text(), QStringLiteral("[X] Leave: Lobby"));
  EXPECT_TRUE(room->menuItem(QStringLiteral("copy"))->isVisible());
  // Hidden before the strip opens it, so the next check sees the menu as the strip sets it up.
  menu->hide();
  // From the tab strip: no copy.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), room->tabStrip()->mapToGlobal(QPointF(5, 5)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(room->tabStrip(), &release);
  EXPECT_FALSE(room->menuItem(QStringLiteral("copy"))->isVisible());
  menu->hide();

  sender.sent.clear();
  // These items send the commands as lines to the selected room, in the same "2/7" form as typed
  // text.
  room->menuItem(QStringLiteral("statse"))->trigger();
  room->menuItem(QStringLiteral("voteno"))->trigger();
  room->menuItem(QStringLiteral("voter"))->trigger();
  // The question box does not block: trigger() has returned, and the box is found by its object
  // name and answered from here.
  auto *vote = room->findChild<QInputDialog *>(QStringLiteral("voteBox"));
  ASSERT_NE(vote, nullptr);
  EXPECT_EQ(vote->textValue(), QStringLiteral("(Yes or No) Question."));
  vote->setTextValue(QStringLiteral("Pizza tonight? "));
  vote->accept();
  EXPECT_EQ(sent(), (QStringList{"2/7 Lobby:/stats", "2/7 Lobby:/no", "2/7 Lobby:/vote Pizza tonight? "}));
}

TEST_F(Rooms, TheFloodMeterShowsTheLimitAndFollowsTheSends) {
  join({QStringLiteral("Lobby")});
  EXPECT_EQ(room->floodBar()->maximum(), 5);
  meters.BumpFloodMeters();
  meters.BumpFloodMeters();
  // Two sends fill the bar to 2 and one drain takes it back to 1; a reset then empties it and puts
  // 8 in place of the session's limit of 5.
  EXPECT_EQ(room->floodBar()->value(), 2);
  meters.DrainFloodMeters();
  EXPECT_EQ(room->floodBar()->value(), 1);
  meters.ResetFloodMeters(8);
  EXPECT_EQ(room->floodBar()->maximum(), 8);
  EXPECT_EQ(room->floodBar()->value(), 0);
  // Deleted early to see the meter go; the QPointer turns null, so the fixture's destructor does
  // not delete it twice.
  delete room.data();
  EXPECT_EQ(meters.count(), 0) << "a closed window's meter drops out";
}

}  // namespace
