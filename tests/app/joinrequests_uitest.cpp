// Which joins are the member's own, on every way a member asks for a room:
// the server's answer to one brings the room window forward, active, with
// the keyboard in the room's input line; the answer to a join the program
// made by itself (an on-join command) opens the room quietly, the window in
// use keeping the keyboard. The windows are the ones the registry makes,
// their messages wired as the program wires them.

#include "app/windowregistry.h"
#include "connection/inrooms.h"
#include "mainwindow/windows/chatmain.h"
#include "poker/windows/game.h"
#include "poker/windows/tablechat.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "rooms/joinrequests.h"
#include "rooms/viewlink.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatinvite.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/memberclient.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const char kJoined[] = "Lobby";

class JoinRequestsTest : public ::testing::Test {
 protected:
  JoinRequestsTest() {
    alice->net->wire(*alice->windows);
    alice->session.MyNick = QStringLiteral("Alice");
    alice->settings.PerformList.clear();
    dispatch(1, 5, "<body>ad</body>");
    // A room and a table open, and the conversation in use.
    dispatch(2, 4, kJoined);
    dispatch(2, 5, QByteArray(kJoined) + ":Alice;");
    dispatch(7, 1, QByteArrayList{"Fun Table", "", "", "0", "0", "0"}.join('\x01'));
    alice->windows->pm()->OpenPMTab(QStringLiteral("bob"));
  }
  void dispatch(int type, int subtype, const QByteArray &payload) {
    alice->net->dispatcher.DispatchServerPacket(type, subtype, payload);
  }
  // The rooms the windows asked the server for since `from`.
  QStringList joinsSent(qsizetype from) const {
    QStringList out;
    const QList<OutMessage> &sent = alice->windowsSend.sent;
    for (qsizetype i = from; i < sent.size(); ++i)
      if (sent[i].type == 2 && sent[i].subtype == 4)
        out << QString::fromLatin1(sent[i].payload).section(u':', 0, 0);
    return out;
  }

  TempHome home;
  std::unique_ptr<MemberClient> alice =
      std::make_unique<MemberClient>(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
};

ViewLink roomLink(const QString &room) {
  return ViewLink{{}, QStringLiteral("tav://") + QString(room).replace(u' ', QStringLiteral("%20"))};
}

}  // namespace

TEST_F(JoinRequestsTest, TheMembersOwnJoinsComeForwardAndTheProgramsOwnOpenQuietly) {
  WindowRegistry &windows = *alice->windows;
  ChatRoom *room = windows.loadedRoom();
  ChatPM *pm = windows.loadedPM();
  Game *table = windows.FindTableWindow(QStringLiteral("Fun Table")).value(0);
  ASSERT_TRUE(room && pm && table);
  const struct {
    const char *what;
    const char *room;
    std::function<void(const QString &room)> ask;
    bool members;
  } ways[] = {
      {"the main window's Join a Channel", "Menu Room",
       [&](const QString &name) {
         windows.main()->item(QStringLiteral("joinroom"))->trigger();
         auto *prompt = windows.main()->findChild<QInputDialog *>(QStringLiteral("joinroomBox"));
         ASSERT_NE(prompt, nullptr);
         prompt->setTextValue(name);
         prompt->accept();
       },
       true},
      {"the room list", "Listed Room",
       [&](const QString &name) {
         ChatJoin *list = windows.roomList();
         const QByteArray row = "3\x01" + name.toLatin1() + "\x01" + "False\x01topic\x01" + "False\x02";
         list->FillRoomList(in::RoomListing::parse(row).value.value());
         list->Join();
         ASSERT_TRUE(waitUntil([&] { return !joinsSent(0).filter(name).isEmpty(); }));
       },
       true},
      {"a password prompt", "Locked Room",
       [&](const QString &name) {
         ChatPassword *prompt = windows.passwordPrompt();
         prompt->AskPassword(name, false);
         auto *text = prompt->findChild<QLineEdit *>(QStringLiteral("Text1"));
         QTest::keyClicks(text, QStringLiteral("pw"));
         QTest::keyClick(text, Qt::Key_Return);
       },
       true},
      {"an accepted invitation", "Invited Room",
       [&](const QString &name) {
         dispatch(2, 3, name.toLatin1() + ";Carol;False");
         ChatInvite *invitation = windows.loadedInvitation(name);
         ASSERT_NE(invitation, nullptr);
         invitation->Accept();
       },
       true},
      {"\"/join\" in a room", "Typed Room",
       [&](const QString &name) {
         room->show();
         QLineEdit *line = room->input(room->selectedRoomIndex());
         line->setText(QStringLiteral("/join ") + name);
         QTest::keyClick(line, Qt::Key_Return);
       },
       true},
      {"\"/join\" in the console", "Console Room",
       [&](const QString &name) {
         ChatDB *console = windows.console();
         console->input()->setText(QStringLiteral("/join ") + name);
         console->Send();
       },
       true},
      {"a room link in a conversation", "Linked Room",
       [&](const QString &name) { Q_EMIT pm->view(pm->selectedSlot())->linkClicked(roomLink(name)); }, true},
      {"a room link at a table", "Table Room",
       [&](const QString &name) { Q_EMIT table->chat()->view()->linkClicked(roomLink(name)); }, true},
      {"an on-join command", "Perform Room",
       [&](const QString &name) {
         alice->settings.PerformList = {QStringLiteral("/join ") + name};
         windows.console()->RunPerformList(PerformPlan::Trigger::SignedOn);
       },
       false},
  };
  // Every time the room takes the keyboard, however late: after the
  // program's own join it must not, until the member's next way.
  int roomActivations = 0;
  const QMetaObject::Connection watch =
      QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow *window) {
        if (window && window == room->windowHandle()) ++roomActivations;
      });
  int quietFrom = -1;
  const auto stayedQuiet = [&] {
    if (quietFrom >= 0) {
      EXPECT_EQ(roomActivations, quietFrom) << "the room took the keyboard";
    }
    quietFrom = -1;
  };
  for (const auto &way : ways) {
    SCOPED_TRACE(way.what);
    const QString name = QString::fromLatin1(way.room);
    // The member is typing in the conversation.
    pm->show();
    pm->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return pm->isActiveWindow(); }));
    stayedQuiet();
    const int activationsBefore = roomActivations;
    const qsizetype before = alice->windowsSend.sent.size();
    way.ask(name);
    if (HasFatalFailure()) return;
    ASSERT_EQ(joinsSent(before), QStringList{name});
    EXPECT_EQ(windows.joinRequests().pending(JoinPlace::Room, name), way.members);

    // The server answers in its own letter case.
    dispatch(2, 4, name.toUpper().toLatin1());
    EXPECT_FALSE(windows.joinRequests().pending(JoinPlace::Room, name)) << "the answer left the request open";
    EXPECT_EQ(room->tabs().selectedTab()->caption.toStdString(), name.toUpper().toStdString());
    if (way.members) {
      EXPECT_TRUE(waitUntil([&] { return room->isActiveWindow(); })) << "the room stayed behind";
      EXPECT_EQ(QApplication::focusWidget(), room->input(room->selectedRoomIndex()));
    } else {
      // What the window system was asked meanwhile reaches the windows.
      QCoreApplication::processEvents();
      QCoreApplication::processEvents();
      EXPECT_TRUE(pm->isActiveWindow()) << "the room took the keyboard";
      quietFrom = activationsBefore;
    }
  }
  QCoreApplication::processEvents();
  stayedQuiet();
  QObject::disconnect(watch);
}

// A request left unanswered when the connection ends is not the member's
// once the program signs on again: the rejoins and the on-join commands
// that follow are the program's own. A request made once the program is
// signed on is the member's, even before the server's sign-on message.
TEST_F(JoinRequestsTest, TheEndOfAConnectionForgetsTheRequestsMadeBeforeIt) {
  alice->windows->JoinRoom(QStringLiteral("Asked Room"), RoomDirectory::JoinAsk::RoomLink);
  ASSERT_TRUE(alice->windows->joinRequests().pending(JoinPlace::Room, QStringLiteral("asked room")));
  alice->net->life->OnDisconnected(true);
  EXPECT_FALSE(alice->windows->joinRequests().pending(JoinPlace::Room, QStringLiteral("Asked Room")));

  dispatch(1, 5, "<body>ad</body>");
  alice->windows->JoinRoom(QStringLiteral("Asked Room"), RoomDirectory::JoinAsk::RoomLink);
  dispatch(1, 6, "False;False;False;False;False;False;False");
  EXPECT_TRUE(alice->windows->joinRequests().pending(JoinPlace::Room, QStringLiteral("Asked Room")));
}
