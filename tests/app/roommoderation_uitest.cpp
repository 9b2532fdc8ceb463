// Invitations and moderation between members of the built stand-in server:
// each client is the program's own windows and connection parts, offscreen,
// over a data folder prepared by the seed helper. Everything goes through
// the windows as the member uses them.

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/outrooms.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "mainwindow/windows/chatmain.h"
#include "rooms/chatline.h"
#include "rooms/windows/chatinvite.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatsendinvite.h"
#include "rooms/windows/chatview.h"
#include "support/roommember.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Member : RoomMember {
  using RoomMember::RoomMember;

  // The member menu of the selected room's user list, opened on `nick`'s row
  // by a right click.
  QMenu *rightClick(const QString &nick) {
    QTreeView *list = room()->userList(room()->selectedRoomIndex());
    for (int i = 0; i < list->model()->rowCount(); ++i) {
      const QModelIndex row = list->model()->index(i, 1);
      if (row.data().toString() != nick) continue;
      QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(row).center());
      return room()->userMenu()->isVisible() ? room()->userMenu() : nullptr;
    }
    return nullptr;
  }
};

class RoomModeration : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::setScale(0.02);
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob"}), 0);
  }
  void TearDown() override { Clock::setScale(1); }
  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM)};
};

TEST_F(RoomModeration, AnInvitationFromBobIsAcceptedAndTheRoomsOwnerKicks) {
  Member alice(QStringLiteral("Alice"));
  Member bob(QStringLiteral("Bob"));
  alice.logIn();
  bob.logIn();
  alice.windows->main()->show();
  const QString tavern = QStringLiteral("Tavern");
  const QString den = QStringLiteral("Quiet Den");

  // Bob opens a room (he runs it) and invites Alice from her buddy entry's
  // way in: his one room is chosen at once.
  bob.windows->JoinRoom(tavern, RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(bob.hasUsers(tavern, {"Bob"})) << server.output().toStdString();
  EXPECT_EQ(bob.room()->tabs().at(0).users.first().level, 2) << "the owner's mark";
  bob.windows->InviteUserToRoom(QStringLiteral("Alice"), bob.windows->main());
  ASSERT_TRUE(bob.windows->lastInviteBox());
  EXPECT_EQ(bob.windows->lastInviteBox()->windowTitle(), QStringLiteral("Invite Success!"));
  EXPECT_EQ(bob.sentBy(2, 3), QStringList{"Alice;Tavern"});

  // Alice's invitation window names Bob and the room; Accept joins her.
  ASSERT_TRUE(waitUntil([&] { return alice.windows->loadedInvitation(tavern) != nullptr; }))
      << server.output().toStdString();
  ChatInvite *invitation = alice.windows->loadedInvitation(tavern);
  EXPECT_TRUE(invitation->isVisible());
  EXPECT_EQ(invitation->inviter(), QStringLiteral("Bob"));
  EXPECT_FALSE(invitation->passwordNoteShown());
  invitation->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
  ASSERT_TRUE(alice.hasUsers(tavern, {"Bob", "Alice"}));
  ASSERT_TRUE(bob.hasUsers(tavern, {"Bob", "Alice"}));
  // Gone once the room has the keyboard.
  EXPECT_TRUE(waitUntil([&] { return alice.windows->loadedInvitations().isEmpty(); }));

  // A second, protected room: Bob picks it in the chooser; Alice's Accept
  // asks for the password and her prompt joins.
  bob.net->link.SendPacket(out::RoomCreate(den, QStringLiteral("hush"), QStringLiteral("quiet")));
  ASSERT_TRUE(bob.hasUsers(den, {"Bob"}));
  bob.windows->InviteUserToRoom(QStringLiteral("alice"), bob.windows->main());
  ChatSendInvite *chooser = bob.windows->loadedInviteChooser();
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->roomList()->count(), 2);
  chooser->roomList()->setCurrentRow(1);
  chooser->Send();
  ASSERT_TRUE(waitUntil([&] { return alice.windows->loadedInvitation(den) != nullptr; }));
  ChatInvite *secret = alice.windows->loadedInvitation(den);
  EXPECT_TRUE(secret->passwordNoteShown());
  secret->Accept();
  ASSERT_EQ(alice.windows->loadedPasswordPrompts().size(), 1);
  ChatPassword *prompt = alice.windows->loadedPasswordPrompts().first();
  prompt->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("hush"));
  prompt->findChild<QPushButton *>(QStringLiteral("XPButton1"))->click();
  ASSERT_TRUE(alice.hasUsers(den, {"Bob", "Alice"})) << server.output().toStdString();

  // Bob runs the Tavern: his member menu kicks Alice with a reason. Her tab
  // stays, cut off, with the server's word; Bob's list loses her.
  bob.room()->selectTab(bob.room()->tabs().find(tavern).value());
  QMenu *menu = bob.rightClick(QStringLiteral("Alice"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(bob.room()->userMenuItem(QStringLiteral("kick"))->text(), QStringLiteral("Kick [Alice]"));
  menu->hide();
  bob.room()->userMenuItem(QStringLiteral("kick"))->trigger();
  QInputDialog *reason = bob.room()->pendingPrompt();
  ASSERT_NE(reason, nullptr);
  reason->setTextValue(QStringLiteral("too loud"));
  reason->accept();
  EXPECT_EQ(bob.sentBy(2, 7), QStringList{"Tavern:/kick Alice:too loud"});
  ASSERT_TRUE(bob.hasUsers(tavern, {"Bob"}));
  EXPECT_TRUE(bob.sees(tavern, QStringLiteral("Alice was kicked by Bob (too loud).")));
  EXPECT_TRUE(alice.sees(tavern, QStringLiteral("You have been removed from this channel...")));
  EXPECT_TRUE(alice.sees(tavern, QStringLiteral("Alice was kicked by Bob (too loud).")))
      << "the member removed reads who and why";
  EXPECT_TRUE(alice.users(tavern).isEmpty());
  EXPECT_EQ(alice.room()->tabs().at(alice.room()->tabs().find(tavern).value()).state, RoomState::Off);

  // Alice runs no room: her kick goes to the server, which refuses it.
  alice.room()->selectTab(alice.room()->tabs().find(den).value());
  ASSERT_NE(alice.rightClick(QStringLiteral("Bob")), nullptr);
  alice.room()->userMenu()->hide();
  alice.room()->userMenuItem(QStringLiteral("kick"))->trigger();
  ASSERT_NE(alice.room()->pendingPrompt(), nullptr);
  alice.room()->pendingPrompt()->accept();
  EXPECT_TRUE(alice.sees(den, QStringLiteral("You have no right to /kick.")));
  EXPECT_TRUE(bob.hasUsers(den, {"Bob", "Alice"}));
}

// The general chat every member's on-join list opens is the service's: the
// first member in runs nothing there and cannot kick who comes next.
TEST_F(RoomModeration, TheFirstMemberIntoTheGeneralChatRunsNothing) {
  Member alice(QStringLiteral("Alice"));
  Member bob(QStringLiteral("Bob"));
  alice.logIn();
  bob.logIn();
  const QString general = QStringLiteral("Tavemo General Chat");
  alice.windows->JoinRoom(QStringLiteral("tavemo general chat"), RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(general, {"Alice"})) << server.output().toStdString();
  EXPECT_EQ(alice.room()->tabs().at(0).users.first().level, 1) << "a member's mark, not the owner's";
  bob.windows->JoinRoom(general, RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice.hasUsers(general, {"Alice", "Bob"}));

  ASSERT_NE(alice.rightClick(QStringLiteral("Bob")), nullptr);
  alice.room()->userMenu()->hide();
  alice.room()->userMenuItem(QStringLiteral("kick"))->trigger();
  ASSERT_NE(alice.room()->pendingPrompt(), nullptr);
  alice.room()->pendingPrompt()->accept();
  EXPECT_TRUE(alice.sees(general, QStringLiteral("You have no right to /kick.")));
  EXPECT_TRUE(bob.hasUsers(general, {"Alice", "Bob"}));
  EXPECT_EQ(bob.room()->tabs().at(0).state, RoomState::On);
}

}  // namespace
