// Room invitations through the registry: which ones open a window, what
// Accept and Decline do, and inviting a member into one of the rooms.

#include "app/windowregistry.h"

#include "connection/inrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "mainwindow/windows/chatmain.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatinvite.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatsendinvite.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/registryrig.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tests feed room invitations and invite requests to the window registry and check which
// windows open, what they say and what is handed to the sender. Windows, session, settings and
// sender come from RegistryRig, and gtest builds a new fixture for each test, so no window or
// message carries over. A test sets up its rooms with join(), acts through invite(),
// InviteUserToRoom() or the console, then compares sent(). That record grows until a test clears
// sender.sent, so a later comparison also covers the earlier steps.
class RoomInvitations : public ::testing::Test, public RegistryRig {
 protected:
  RoomInvitations() {
    qputenv("NOTIBAR_TRAY", "fake");
    session.MyNick = QStringLiteral("Alice");
    session.LoggedIn = true;
  }
  // The environment belongs to the whole process, so the variable is removed here to keep it from
  // reaching later tests.
  ~RoomInvitations() override { qunsetenv("NOTIBAR_TRAY"); }

  // Returns null when the registry opens no window, which is how the tests see a refusal. The flag
  // is passed on as text because its exact spelling matters: "True" marks a password, "true" does
  // not.
  ChatInvite *invite(const char *room, const char *inviter, const char *flag = "False") {
    return windows.ShowRoomInvitation(in::RoomInvitation{
        QString::fromLatin1(room), QString::fromLatin1(inviter), QString::fromLatin1(flag)});
  }
  // Sorted, so the comparisons don't depend on the order in which the registry keeps its windows.
  QStringList openRooms() const {
    QStringList out;
    for (const ChatInvite *w : windows.loadedInvitations()) out << w->room();
    out.sort();
    return out;
  }
  // Rooms the member is in, each with users, as the server confirmed them.
  void join(const QStringList &rooms) {
    // The user list is what makes a room count as joined, so a tab alone would not be enough.
    // Nothing goes through the sender here, which leaves sent() free for the step under test.
    for (const QString &r : rooms) {
      windows.room()->OpenRoomTab(r);
      windows.room()->SetRoomUsers(r, {QStringLiteral("Alice")});
    }
  }
  QStringList sent() const {
    QStringList out;
    // One entry per message, type and subtype first: an invitation of bob to Lobby reads "2/3
    // bob;Lobby". The payload is appended rather than passed to arg(), so a percent sign in it
    // stays as it is.
    for (const OutMessage &m : sender.sent)
      out << QStringLiteral("%1/%2 ").arg(m.type).arg(m.subtype) + QString::fromLatin1(m.payload);
    return out;
  }

};

TEST_F(RoomInvitations, OneWindowPerRoomThreeAtMostAndNoneFromTheIgnoredOrForRoomsJoined) {
  // With the main window hidden, invitations open minimised, and the check on isMinimized() below
  // would fail.
  windows.main()->show();
  settings.IgnoreList = {QStringLiteral("eve")};
  join({QStringLiteral("Lobby")});

  ChatInvite *help = invite("Help", "Bob", "True");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_FALSE(help->isMinimized());
  EXPECT_EQ(help->windowTitle(), QStringLiteral("Invite: Help"));
  EXPECT_EQ(help->findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("Bob"));
  EXPECT_EQ(help->findChild<QLabel *>(QStringLiteral("Label2"))->text(), QStringLiteral("Help"));
  EXPECT_TRUE(help->passwordNoteShown());
  EXPECT_EQ(windows.loadedInvitation(QStringLiteral("HELP")), help);

  // Only Help is open during these three refusals, so the limit of three can't be the cause of any
  // of them. Each also differs in case from the stored name, which shows that rooms and ignored
  // nicks are matched without regard to case.
  EXPECT_EQ(invite("HELP", "Carol"), nullptr) << "a window for the room is open";
  EXPECT_EQ(invite("Games", "EVE"), nullptr) << "the inviter is ignored";
  EXPECT_EQ(invite("lobby", "Bob"), nullptr) << "the member is in the room";
  // Games was refused a moment ago because of its inviter; the same room from Bob opens, so a
  // refusal leaves nothing behind that blocks the room.
  ChatInvite *games = invite("Games", "Bob", "true");
  ASSERT_NE(games, nullptr);
  EXPECT_FALSE(games->passwordNoteShown()) << "only the exact flag marks a password";
  ASSERT_NE(invite("Chat", "Bob"), nullptr);
  // Help, Games and Chat fill the three places, and More has no other reason to be refused.
  EXPECT_EQ(invite("More", "Bob"), nullptr) << "three are open";
  EXPECT_EQ(openRooms(), (QStringList{"Chat", "Games", "Help"}));

  // A window closed makes room for the next one; a room cut off (its user
  // list emptied) is no longer a room the member is in.
  games->Decline();
  EXPECT_TRUE(sent().isEmpty()) << "declining sends nothing";
  windows.room()->SetRoomOff(QStringLiteral("Lobby"), QStringLiteral("cut off"));
  // Declining Games left two windows open, so Lobby takes the third place.
  EXPECT_NE(invite("Lobby", "Bob"), nullptr);
  EXPECT_EQ(openRooms(), (QStringList{"Chat", "Help", "Lobby"}));

  // Logging off closes them all.
  windows.closeRoomInvitations();
  EXPECT_TRUE(windows.loadedInvitations().isEmpty());
}

TEST_F(RoomInvitations, WithTheMainWindowInTheTrayTheInvitationWaitsMinimised) {
  windows.main()->hide();
  ChatInvite *w = invite("Help", "Bob");
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isMinimized());
}

TEST_F(RoomInvitations, AcceptJoinsAsksForThePasswordOrPointsToTheRoomAlreadyJoined) {
  windows.main()->show();
  // Protected: a password prompt of its own asks, the invitation sends nothing.
  QPointer<ChatInvite> secret = invite("Secret", "Bob", "True");
  // Clicking the button rather than calling Accept() also checks that the button is connected.
  secret->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
  // A closed window may already be deleted or still be waiting for it, so both pass; the null test
  // has to come first.
  EXPECT_TRUE(secret.isNull() || secret->closed());
  ASSERT_EQ(windows.loadedPasswordPrompts().size(), 1);
  EXPECT_EQ(windows.loadedPasswordPrompts().first()->name(), QStringLiteral("Secret"));
  EXPECT_FALSE(windows.loadedPasswordPrompts().first()->isTable());
  EXPECT_TRUE(sent().isEmpty());

  QPointer<ChatInvite> open = invite("Open", "Bob", "true");
  open->Accept();
  // The flag "true" is not the exact "True", so the join request goes out without a password
  // prompt.
  EXPECT_EQ(sent(), QStringList{"2/4 Open"});
  EXPECT_TRUE(open.isNull() || open->closed());

  // Joined meanwhile: the room window says so and the invitation stays.
  QPointer<ChatInvite> lobby = invite("Lobby", "Bob");
  // Joining has to follow the invitation, since a room already joined gets no window. Help is
  // opened after Lobby, so Lobby being selected at the end is not just a matter of being opened
  // last.
  join({QStringLiteral("Lobby"), QStringLiteral("Help")});
  lobby->Accept();
  ASSERT_FALSE(lobby.isNull());
  EXPECT_FALSE(lobby->closed());
  QMessageBox *box = windows.loadedRoom()->lastBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), QStringLiteral("You are already located in: Lobby!"));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("Error: Already located in channel.."));
  box->button(QMessageBox::Ok)->click();
  EXPECT_EQ(windows.loadedRoom()->selectedRoom(), QStringLiteral("Lobby"));
  EXPECT_EQ(sent(), QStringList{"2/4 Open"});
}

// The prompt an accepted invitation opens says which room it is for, in one
// line: a name too long for it is cut in the middle, whole in the tip.
TEST_F(RoomInvitations, ThePasswordPromptNamesTheRoomItIsFor) {
  windows.main()->show();
  // 11 + 60 + 5 = 76 characters, 95 with the text in front of it.
  const QString longName = QStringLiteral("Night Owls ") + QString(60, u'o') + QStringLiteral(" Club");
  for (const QString &room : {QStringLiteral("Secret"), longName}) {
    SCOPED_TRACE(room.toStdString());
    QPointer<ChatInvite> invitation = windows.ShowRoomInvitation(in::RoomInvitation{room, QStringLiteral("Bob"), QStringLiteral("True")});
    ASSERT_FALSE(invitation.isNull());
    invitation->Accept();
    ASSERT_EQ(windows.loadedPasswordPrompts().size(), 1);
    ChatPassword *prompt = windows.loadedPasswordPrompts().first();
    auto *label = prompt->findChild<QLabel *>(QStringLiteral("LabelFor"));
    ASSERT_NE(label, nullptr);
    const QString full = QStringLiteral("Password for room: ") + room;
    EXPECT_TRUE(label->isVisible());
    // Plain text keeps a room name that contains markup from being rendered as such.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->toolTip(), full);
    if (room == longName) {
      EXPECT_NE(label->text(), full);
      EXPECT_TRUE(label->text().startsWith(QStringLiteral("Password for room: Night"))) << label->text().toStdString();
      EXPECT_TRUE(label->text().contains(QChar(0x2026)));
      EXPECT_TRUE(label->text().endsWith(QStringLiteral(" Club")));
      // Measured with the label's own font, so the check holds whatever font the machine provides.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), prompt->width());
    } else {
      EXPECT_EQ(label->text(), full);
    }
    windows.closePasswordPrompts();
    // The next pass expects exactly one prompt and takes the first, so the old one must be gone
    // before it starts.
    ASSERT_TRUE(waitUntil([&] { return windows.loadedPasswordPrompts().isEmpty(); }));
  }
}

TEST_F(RoomInvitations, InvitingGoesToTheOneRoomAtOnceOrThroughTheChooser) {
  ChatMain *main = windows.main();
  windows.InviteUserToRoom(QStringLiteral("bob"), main);
  ASSERT_TRUE(windows.lastInviteBox());
  EXPECT_EQ(windows.lastInviteBox()->text(), QStringLiteral("No active channels present..."));
  // No room is joined yet either, so this text shows that the check for the member's own nick
  // comes before the check for rooms.
  windows.InviteUserToRoom(QStringLiteral("ALICE"), main);
  EXPECT_EQ(windows.lastInviteBox()->text(), QStringLiteral("You cannot invite yourself.."));
  EXPECT_EQ(windows.lastInviteBox()->windowTitle(), QStringLiteral("Error: Lazyness.."));

  join({QStringLiteral("Lobby")});
  windows.InviteUserToRoom(QStringLiteral("bob"), main);
  EXPECT_EQ(sent(), QStringList{"2/3 bob;Lobby"});
  EXPECT_EQ(windows.lastInviteBox()->windowTitle(), QStringLiteral("Invite Success!"));
  EXPECT_EQ(windows.lastInviteBox()->text(),
            QStringLiteral("You have invited user bob to join channel Lobby."));

  // Not sent, not a success.
  sender.connected = false;
  windows.InviteUserToRoom(QStringLiteral("bob"), main);
  EXPECT_NE(windows.lastInviteBox()->windowTitle(), QStringLiteral("Invite Success!"));
  EXPECT_TRUE(windows.lastInviteBox()->text().contains(QStringLiteral("could not be sent")));
  sender.connected = true;
  sender.sent.clear();

  // Several rooms: the chooser lists them in tab order, the first one
  // chosen: the row drawn as current is the one Send takes.
  join({QStringLiteral("Help Desk")});
  windows.InviteUserToRoom(QStringLiteral("bob"), main);
  QPointer<ChatSendInvite> chooser = windows.loadedInviteChooser();
  ASSERT_FALSE(chooser.isNull());
  EXPECT_TRUE(chooser->isVisible());
  EXPECT_EQ(chooser->nick(), QStringLiteral("bob"));
  QListWidget *rooms = chooser->roomList();
  ASSERT_EQ(rooms->count(), 2);
  // Alphabetical order would put Help Desk first.
  EXPECT_EQ(rooms->item(0)->text(), QStringLiteral("Lobby"));
  EXPECT_EQ(rooms->item(1)->text(), QStringLiteral("Help Desk"));
  rooms->setFocus();
  EXPECT_EQ(rooms->currentRow(), 0);
  // Qt keeps the current row and the selection apart, so both are checked.
  EXPECT_EQ(rooms->selectedItems(), QList<QListWidgetItem *>{rooms->item(0)});
  // A click with Ctrl on the chosen row does not leave it drawn but unchosen.
  const QRect first = rooms->visualItemRect(rooms->item(0));
  // In Qt a Ctrl click can deselect a row and still leave it current. Item views take mouse events
  // on their viewport, and visualItemRect() gives its coordinates.
  QTest::mouseClick(rooms->viewport(), Qt::LeftButton, Qt::ControlModifier, first.center());
  EXPECT_EQ(rooms->selectedItems(), QList<QListWidgetItem *>{rooms->currentItem()});
  chooser->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  EXPECT_EQ(sent(), QStringList{"2/3 bob;Lobby"});
  EXPECT_TRUE(chooser.isNull() || chooser->closed());
  EXPECT_NE(windows.lastInviteBox(), nullptr);
  sender.sent.clear();

  // The chooser is refilled for the next member; a click picks another room.
  windows.InviteUserToRoom(QStringLiteral("carol"), main);
  chooser = windows.loadedInviteChooser();
  ASSERT_FALSE(chooser.isNull());
  EXPECT_EQ(chooser->nick(), QStringLiteral("carol"));
  windows.InviteUserToRoom(QStringLiteral("carol"), main);
  EXPECT_EQ(windows.loadedInviteChooser(), chooser.data()) << "one chooser, refilled";
  rooms = chooser->roomList();
  QTest::mouseClick(rooms->viewport(), Qt::LeftButton, {}, rooms->visualItemRect(rooms->item(1)).center());
  chooser->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  EXPECT_EQ(sent(), QStringList{"2/3 carol;Help Desk"});
  // The registry stops reporting the chooser as soon as it closes, even if the widget itself is
  // still to be deleted.
  EXPECT_EQ(windows.loadedInviteChooser(), nullptr) << "closed at once";
  // Asked again before the closed one is gone: a new chooser, and it stays.
  windows.InviteUserToRoom(QStringLiteral("dave"), main);
  QPointer<ChatSendInvite> next = windows.loadedInviteChooser();
  ASSERT_FALSE(next.isNull());
  // Lets the event loop run, so that any delayed clean-up of the closed chooser happens now and is
  // seen not to take the new one with it.
  QTest::qWait(50);
  ASSERT_FALSE(next.isNull());
  EXPECT_TRUE(next->isVisible());
  EXPECT_EQ(next->nick(), QStringLiteral("dave"));
}

TEST_F(RoomInvitations, TheConsolesInvitationPicksItsRoomInTheSameChooser) {
  // Two rooms are needed: with a single one the invitation would be sent at once, without a
  // chooser.
  join({QStringLiteral("Lobby"), QStringLiteral("Help")});
  ChatDB *console = windows.console();
  console->EnableConsole(true);
  console->input()->setText(QStringLiteral("/invite bob"));
  console->Send();
  ChatSendInvite *chooser = windows.loadedInviteChooser();
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->isVisible());
  // The chooser belongs to the window the command was typed in, not to the main window.
  EXPECT_EQ(chooser->parentWidget(), console);
  EXPECT_EQ(chooser->nick(), QStringLiteral("bob"));
  EXPECT_EQ(chooser->roomList()->count(), 2);
  EXPECT_TRUE(sent().isEmpty()) << "the member picks the room first";
}

}  // namespace
