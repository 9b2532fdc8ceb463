// The user lists of the room window: the member menu, its moderation
// prompts and ignoring, driven as the member uses them.

#include "connection/floodmeters.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "rooms/inputhistory.h"
#include "rooms/roomhooks.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Drives a real ChatRoom whose surroundings are recorded: messages collect in sender, sounds in
// sounds, and hook calls in calls. Each test starts with the room Lobby open and three rows in its
// list. The tests click rows or trigger menu items, then compare what was recorded and which lines
// the room shows.
class RoomUsers : public ::testing::Test {
 protected:
  // Declared first, so it is built before the session and the settings and destroyed after them.
  TempHome home;
  Session session;
  ChatSettings settings{&session, nullptr};
  RecordingSender sender;
  InputHistory history;
  RoomHooks hooks;
  FloodMeters meters;
  QList<int> sounds;
  QStringList calls;  // what the hooks were asked
  QStringList buddies;
  QString openTable;
  // Becomes null if the window is deleted early, so the delete in the destructor cannot hit it
  // twice.
  QPointer<ChatRoom> room;

  RoomUsers() {
    session.MyNick = QStringLiteral("Alice");
    settings.timestamp = 0;
    hooks.openPrivate = [this](const QString &nick) { calls << QStringLiteral("pm ") + nick; };
    // Compares without regard to letter case, so the entry "ann" makes Ann a buddy.
    hooks.isBuddy = [this](const QString &nick) { return buddies.contains(nick, Qt::CaseInsensitive); };
    hooks.openTableName = [this] { return openTable; };
    hooks.ignoreListChanged = [this] { calls << QStringLiteral("ignore list"); };
    ChatRoom::Services s;
    s.session = &session;
    s.settings = &settings;
    s.sender = &sender;
    s.history = &history;
    s.hooks = &hooks;
    s.floodMeters = &meters;
    s.playSound = [this](int soundEvent) { sounds << soundEvent; };
    room = new ChatRoom(s);
    room->OpenRoomTab(QStringLiteral("Lobby"));
    // The tests count on these rows: 0 is Boss with rank marks, 1 is Ann without any, and 2 has an
    // empty nick.
    room->SetRoomUsers(QStringLiteral("Lobby"),
                       {QStringLiteral("@\u00b3Boss"), QStringLiteral("Ann"), QStringLiteral("@")});
  }
  // The window holds pointers to the members above and callbacks that capture the fixture, so it
  // has to go before they do. The destructor body runs before the members are destroyed.
  ~RoomUsers() override { delete room.data(); }

  // Follows the selected tab: once another room is opened, this is that room's list and no longer
  // Lobby's.
  QTreeView *list() const { return room->userList(room->selectedRoomIndex()); }
  QAction *item(const char *name) const { return room->userMenuItem(QLatin1String(name)); }
  // A right click on the row of the list, as the member gives it.
  void rightClick(int row) {
    QTreeView *l = list();
    // Column 1 is the one that shows the nick.
    const QRect at = l->visualRect(l->model()->index(row, 1));
    QTest::mouseClick(l->viewport(), Qt::RightButton, {}, at.center());
  }
  void doubleClick(int row) {
    const QPoint at = list()->visualRect(list()->model()->index(row, 1)).center();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, at);
  }
  // Writes each message as "type/subtype payload", for example "2/7 Lobby:/info Ann", so that one
  // string comparison covers all three parts.
  QStringList sent() const {
    QStringList out;
    for (const OutMessage &m : sender.sent)
      out << QStringLiteral("%1/%2 ").arg(m.type).arg(m.subtype) + QString::fromLatin1(m.payload);
    return out;
  }
  QStringList lines() const {
    QStringList out;
    for (const QString &l : room->view(room->selectedRoomIndex())->page().lines()) out << l;
    return out;
  }
  // Searches the lines as stored, markup included, so an expected part may contain tags such as
  // those around a bold nick.
  bool sawLine(const QString &part) const {
    for (const QString &l : lines())
      if (l.contains(part)) return true;
    return false;
  }
  // Picks an item of the menu as it was last popped up.
  void pick(const char *name) {
    // The menu is hidden first, as a click on an item would do. The nick it was opened for
    // remains, so several picks can follow one right click.
    room->userMenu()->hide();
    item(name)->trigger();
  }
};

TEST_F(RoomUsers, TheMenuNamesTheMemberAndShowsWhatTheRightsAllow) {
  room->ApplyModeratorRights();
  EXPECT_TRUE(item("kick")->isVisible()) << "every member sees the kick item";
  for (const char *name : {"suspendacc", "chanban", "mban", "subnetban"})
    EXPECT_FALSE(item(name)->isVisible()) << name;

  // Set before the click, because the menu asks about buddies and the open table when it pops up.
  buddies = {QStringLiteral("ann")};
  rightClick(1);
  ASSERT_TRUE(room->userMenu()->isVisible());
  EXPECT_EQ(room->userMenuNick(), QStringLiteral("Ann"));
  EXPECT_EQ(list()->currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("Ann"));
  // The click lands in column 1, but the current index is expected in column 0 of the same row.
  EXPECT_EQ(list()->currentIndex().column(), 0);
  EXPECT_EQ(item("kick")->text(), QStringLiteral("Kick [Ann]"));
  EXPECT_EQ(item("mban")->text(), QStringLiteral("Ban [Ann]"));
  EXPECT_EQ(item("subnetban")->text(), QStringLiteral("Sub-Ban [Ann]"));
  EXPECT_EQ(item("ignoreusr")->text(), QStringLiteral("Ignore User..."));
  EXPECT_FALSE(item("addbuddy")->isEnabled()) << "Ann is a buddy already";
  EXPECT_FALSE(item("mnu_gameinvite")->isEnabled()) << "no table is open";
  // Hidden so that the next visibility check can only be met by the next click.
  room->userMenu()->hide();

  // Rights come with the next join; an ignored nick in another letter case
  // shows the way back; an open table can be invited to.
  session.CanBan = true;
  session.CanChanBan = true;
  room->ApplyModeratorRights();
  settings.IgnoreList = {QStringLiteral("BOSS")};
  openTable = QStringLiteral("Fun Table");
  rightClick(0);
  ASSERT_TRUE(room->userMenu()->isVisible());
  EXPECT_EQ(room->userMenuNick(), QStringLiteral("Boss")) << "without the rank marks";
  for (const char *name : {"chanban", "mban", "subnetban"}) EXPECT_TRUE(item(name)->isVisible()) << name;
  // Only the ban and channel ban rights were given. The ban right shows both the ban and the
  // subnet ban item, and suspending needs a right of its own.
  EXPECT_FALSE(item("suspendacc")->isVisible());
  EXPECT_EQ(item("chanban")->text(), QStringLiteral("Channel Ban [Boss]"));
  EXPECT_EQ(item("ignoreusr")->text(), QStringLiteral("Un-Ignore User.."));
  EXPECT_TRUE(item("addbuddy")->isEnabled());
  EXPECT_TRUE(item("mnu_gameinvite")->isEnabled());
  room->userMenu()->hide();

  // A row without a nick ("@" alone) opens nothing, by either click.
  rightClick(2);
  EXPECT_FALSE(room->userMenu()->isVisible());
  doubleClick(2);
  EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
  doubleClick(1);
  // The helper sends a plain click and then a double click, yet exactly one private chat may open.
  EXPECT_EQ(calls, QStringList{"pm Ann"});
}

TEST_F(RoomUsers, ModerationAsksForAReasonOrAConfirmationAndSendsTheCommand) {
  rightClick(1);
  // The list is refilled before the click: the items act on the nick the
  // menu was opened for.
  room->SetRoomUsers(QStringLiteral("Lobby"), {QStringLiteral("Zed;")});
  // The list now holds only Zed, while the prompt still has to name Ann.
  pick("kick");
  QInputDialog *prompt = room->pendingPrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Kick Reason"));
  EXPECT_EQ(prompt->labelText(), QStringLiteral("Enter reason for kicking: Ann"));
  EXPECT_EQ(prompt->textValue(), QStringLiteral("No Reason"));
  for (const QLabel *label : prompt->findChildren<QLabel *>())
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a nick is shown as text";
  // The blank check looks at the trimmed text, but a reason that passes is sent untrimmed: " spam
  // " below keeps both its blanks.
  prompt->setTextValue(QStringLiteral("   "));
  prompt->accept();
  EXPECT_TRUE(sent().isEmpty()) << "a blank reason sends nothing";

  pick("mban");
  prompt = room->pendingPrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Ban Reason"));
  prompt->setTextValue(QStringLiteral(" spam "));
  prompt->accept();
  EXPECT_EQ(sent(), QStringList{"2/7 Lobby:/ban Ann: spam "});

  pick("chanban");
  ASSERT_NE(room->pendingPrompt(), nullptr);
  room->pendingPrompt()->reject();
  // The one message is the ban sent before; the cancelled channel ban added nothing.
  EXPECT_EQ(sent().size(), 1) << "Cancel sends nothing";

  sender.sent.clear();
  // Suspending takes no reason, so it asks in a message box with Yes and No instead of an input
  // prompt.
  pick("suspendacc");
  QMessageBox *box = room->lastBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirm Suspend! Ann"));
  EXPECT_EQ(box->text(), QStringLiteral("Are you sure you would like to Suspend Ann?"));
  box->button(QMessageBox::No)->click();
  EXPECT_TRUE(sent().isEmpty());
  pick("suspendacc");
  ASSERT_TRUE(room->lastBox());
  room->lastBox()->button(QMessageBox::Yes)->click();
  pick("nicky");
  pick("viewrefers");
  pick("viewit");
  // The first three travel as chat commands inside a room line, so they carry the room's name. The
  // last is a message type of its own with just the nick.
  EXPECT_EQ(sent(), (QStringList{"2/7 Lobby:/suspend Ann", "2/7 Lobby:/info Ann", "2/7 Lobby:/referal Ann",
                                 "2/11 Ann"}));
}

TEST_F(RoomUsers, BuddyAndGameInvitationsTellTheMemberInTheRoom) {
  // The table has to be open before the right click: the menu enables the game item as it pops up,
  // and a disabled action ignores trigger.
  openTable = QStringLiteral("Fun");
  rightClick(1);
  pick("addbuddy");
  pick("mnu_gameinvite");
  // The buddy request carries the nick alone; the game invitation carries nick and table name,
  // joined by a semicolon.
  EXPECT_EQ(sent(), (QStringList{"2/14 Ann", "7/9 Ann;Fun"}));
  EXPECT_EQ(sounds, (QList<int>{3, 3}));
  EXPECT_TRUE(sawLine(QStringLiteral("Ann Was added to your buddylist.")));
  EXPECT_TRUE(sawLine(QStringLiteral("You have invited user Ann to Fun")));

  // Oneself, in any letter case, is never invited to a game.
  sender.sent.clear();
  // Alice is not in the list, so the menu is opened for her directly. Her nick is in capitals to
  // show that it is compared with MyNick regardless of case.
  room->PopupUserMenu(QStringLiteral("ALICE"), {});
  pick("mnu_gameinvite");
  ASSERT_TRUE(room->lastBox());
  EXPECT_EQ(room->lastBox()->text(), QStringLiteral("You cannot invite yourself.."));
  EXPECT_EQ(room->lastBox()->windowTitle(), QStringLiteral("Error: Lazyness.."));
  EXPECT_TRUE(sent().isEmpty());
}

TEST_F(RoomUsers, IgnoringSavesTheListAndSaysSoOnlyWhenTheFileTookIt) {
  settings.IgnoreList = {QStringLiteral("bob")};
  room->ToggleIgnore(QStringLiteral("Ann"));
  EXPECT_EQ(settings.IgnoreList, (QStringList{"bob", "Ann"}));
  // The whole list is written each time, bob included, with one entry per line behind an
  // apostrophe and ended by CR LF.
  EXPECT_EQ(home.readFile(QStringLiteral("ignore.dat")), "'bob\r\n'Ann\r\n");
  EXPECT_TRUE(sawLine(QStringLiteral("<b>Ann</b> can no longer make contact with you..")));
  // Removes the entry "Ann" although the case differs; the notice shows the nick as it was passed
  // in, not as it was stored.
  room->ToggleIgnore(QStringLiteral("ANN"));
  EXPECT_EQ(settings.IgnoreList, QStringList{"bob"});
  EXPECT_EQ(home.readFile(QStringLiteral("ignore.dat")), "'bob\r\n");
  EXPECT_TRUE(sawLine(QStringLiteral("<b>ANN</b> can now make contact with you..")));
  EXPECT_EQ(sounds, (QList<int>{3, 3}));
  EXPECT_EQ(calls, (QStringList{"ignore list", "ignore list"}));

  // A file that cannot be written: the list holds for this run, and the
  // member is not told the change was saved.
  QFile::remove(home.path(QStringLiteral("ignore.dat")));
  // A directory under the file's name makes the write fail. The file has to be removed first, or
  // mkdir would fail on the taken name.
  ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("ignore.dat")));
  const int before = static_cast<int>(lines().size());
  room->ToggleIgnore(QStringLiteral("Eve"));
  EXPECT_EQ(settings.IgnoreList, (QStringList{"bob", "Eve"}));
  // Exactly one line is added, the failure notice. The check is an ASSERT because the next lines
  // read the last entry.
  ASSERT_EQ(lines().size(), before + 1);
  EXPECT_TRUE(lines().last().contains(QStringLiteral("the ignore list could not be saved")))
      << lines().last().toStdString();
  EXPECT_FALSE(lines().last().contains(QStringLiteral("can no longer make contact")));
}

TEST_F(RoomUsers, KeysOnTheListLeaveTheRoomOrGoToTheInputLine) {
  room->OpenRoomTab(QStringLiteral("Help"));
  room->SetRoomUsers(QStringLiteral("Help"), {QStringLiteral("Ann;")});
  // Keyboard focus is only given in an active window, so the window must be shown and activated
  // before hasFocus can hold.
  room->show();
  room->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(room));
  QTreeView *l = list();
  l->setFocus();
  ASSERT_TRUE(l->hasFocus());
  QTest::keyClick(l, Qt::Key_H);
  EXPECT_TRUE(room->input(room->selectedRoomIndex())->hasFocus());
  EXPECT_TRUE(room->input(room->selectedRoomIndex())->text().isEmpty()) << "the key is not copied";
  // Sent straight to the list, although the focus has moved to the input line. Escape leaves the
  // selected room, Help, and Lobby's tab is the one that stays.
  QTest::keyClick(l, Qt::Key_Escape);
  EXPECT_EQ(room->tabStrip()->count(), 1);
  EXPECT_EQ(sent(), QStringList{"2/6 Help"});
}

}  // namespace
