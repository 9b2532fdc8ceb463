// The private-message window in the program's session against the scripted
// server: made at login, fed by the server's messages with ignored members
// kept out, sending exact frames, and following the connection's drops.
#include "app/connectionparts.h"
#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "directconnect/directconnection.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "mainwindow/windows/chatmain.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "privatemessages/windows/pmpictures.h"
#include "support/scriptedserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "support/ui/startedprogram.h"
#include "support/ui/stripwork.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Alice's program, its timers at a hundredth of their length unless the
// test names another scale. A scale is set before the start: the ping
// watchdog armed at the login keeps its length, and at a hundredth it drops
// a session that has had no ping from the server for 3 s.
struct Program : ScaledClock, StartedProgram {
  explicit Program(quint16 port, double scale = 0.01) : ScaledClock(scale), StartedProgram(port) {}

  ChatPM *pm() { return startup.windows()->loadedPM(); }
  void logIn(ScriptedServer &server) {
    greet(server, "ad");
    ASSERT_TRUE(waitUntil([&] { return session().LoggedIn; }));
  }
  // The payloads of the client's frames of one kind, in order.
  static QList<QByteArray> sent(const ScriptedServer &server, int type, int subtype) {
    QList<QByteArray> out;
    for (const ServerPacket &p : server.received())
      if (p.type == type && p.subtype == subtype) out.append(p.payload);
    return out;
  }
};

TEST(PmSession, TheWindowFollowsTheLoginKeepsIgnoredMembersOutAndSendsExactFrames) {
  ScriptedServer server;
  Program p(server.port());
  p.logIn(server);
  server.keepClientAlive();
  ChatPM *pm = p.pm();
  ASSERT_NE(pm, nullptr) << "logging in makes the window";
  EXPECT_FALSE(pm->isVisible());
  EXPECT_TRUE(pm->sendButton()->isEnabled());

  // An ignored member is not heard in any way; the next member is.
  p.startup.settings()->IgnoreList = {QStringLiteral("eve")};
  server.send(2, 8, QByteArray("EVE:buy now"));
  server.send(2, 17, QByteArray("Eve:16777343:1:2000"));
  server.send(2, 19, QByteArray("Eve:1"));
  server.send(2, 8, QByteArray("Ann:hi: there"));
  ASSERT_TRUE(waitUntil([&] { return pm->isVisible(); }));
  EXPECT_EQ(pm->tabs().count(), 1);
  EXPECT_EQ(pm->SelectedPartner(), "Ann");
  EXPECT_TRUE(p.sent(server, 2, 15).isEmpty()) << "no offer of an ignored member is taken";

  server.send(2, 19, QByteArray("ann:1"));
  EXPECT_TRUE(waitUntil([&] { return pm->peerTypingLabel()->text() == "Typing Status: (Typing..)"; }));

  // The rate meter takes the server's limit.
  EXPECT_EQ(pm->floodMeter()->maximum(), 5);
  server.send(2, 16, QByteArray("8"));
  EXPECT_TRUE(waitUntil([&] { return pm->floodMeter()->maximum() == 8; }));

  QPlainTextEdit *box = pm->input(pm->selectedSlot());
  QTest::keyClicks(box, QStringLiteral("hello: Ann"));
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !p.sent(server, 2, 8).isEmpty(); }));
  EXPECT_EQ(p.sent(server, 2, 8), QList<QByteArray>{"Ann:hello: Ann"});
  ASSERT_TRUE(waitUntil([&] { return p.sent(server, 2, 16).contains("Ann:3"); }));
  for (const QByteArray &report : p.sent(server, 2, 16))
    EXPECT_TRUE(report.startsWith("Ann:")) << report.data();

  // Closed while logged in, the window comes back at a drop: hidden, with
  // what needs the server switched off.
  pm->close();
  ASSERT_TRUE(waitUntil([&] { return p.pm() == nullptr; }));
  server.closeClient();
  ASSERT_TRUE(waitUntil([&] { return !p.session().LoggedIn; }));
  ASSERT_NE(p.pm(), nullptr);
  EXPECT_FALSE(p.pm()->isVisible());
  EXPECT_FALSE(p.pm()->sendButton()->isEnabled());
  EXPECT_FALSE(p.pm()->blockButton()->isEnabled());
  EXPECT_FALSE(p.pm()->profileButton()->isEnabled());
}

// A tab bar lays out all its tabs for every tab added and every caption
// set, so the window touches only the tab that changed: each conversation
// a burst from as many nicks opens costs one layout of the strip, and later
// lines to a conversation already marked cost none. The strip still shows
// each nick and its picture.
TEST(PmSession, ABurstFromManyNicksLaysTheStripOutOncePerNewTab) {
  ScriptedServer server;
  // Each conversation samples its input on a timer, which a fast clock
  // would run hundreds of times a second for each of them.
  Program p(server.port(), 1);
  p.logIn(server);
  server.send(2, 8, QByteArray("Nick0:hello"));
  ASSERT_TRUE(waitUntil([&] { return p.pm() && p.pm()->isVisible(); }));
  ChatPM *pm = p.pm();
  StripWork strip(pm->tabBar());

  // As many as the window holds.
  constexpr int kNicks = kMaxConversations;
  QByteArray burst;
  for (int i = 1; i < kNicks; ++i)
    burst += ScriptedServer::frame(2, 8, QByteArray("Nick") + QByteArray::number(i) + ":hello");
  burst += ScriptedServer::frame(1, 10, QByteArray());
  server.sendRaw(burst);
  // The deadline only ends a hung run: the work is measured, not the time.
  ASSERT_TRUE(waitUntil([&] { return server.countOf(1, 10) == 1; }, 600000)) << "the ping is answered";
  ASSERT_EQ(pm->tabs().count(), kNicks);
  // One layout measures each tab present a few times; laying the strip out
  // once per new tab measures about the sum of the strip's sizes.
  qint64 tabsLaidOut = 0;
  for (int n = 2; n <= kNicks; ++n) tabsLaidOut += n;
  EXPECT_LE(strip.measured, 4 * tabsLaidOut);
  QTabBar *bar = pm->tabBar();
  ASSERT_EQ(bar->count(), kNicks);
  for (int i = 0; i < kNicks; ++i) {
    EXPECT_EQ(bar->tabText(i), QStringLiteral("Nick%1").arg(i));
    const int picture = i == 0 ? TabIcon::kCurrent : TabIcon::kUnread;
    EXPECT_EQ(bar->tabIcon(i).cacheKey(), pmpictures::tabIcon(picture).cacheKey()) << i;
  }

  strip.measured = 0;
  burst.clear();
  for (int i = 0; i < 100; ++i) burst += ScriptedServer::frame(2, 8, QByteArray("nick7:again"));
  burst += ScriptedServer::frame(1, 10, QByteArray());
  server.sendRaw(burst);
  ASSERT_TRUE(waitUntil([&] { return server.countOf(1, 10) == 2; }, 600000)) << "the ping is answered";
  EXPECT_LE(strip.measured, 4 * kNicks) << "at most one layout for a hundred lines";
  ConversationView *view = pm->view(pm->tabs().at(7).slot);
  view->flush();
  EXPECT_EQ(view->toPlainText().count(QStringLiteral("again")), 100);
}

// Each conversation weighs tens of kilobytes and the strip lays every tab
// out for each one added, so the window holds at most kMaxConversations:
// a message or an offer from a nick past them opens no tab but is one
// entry in the error log, naming the nick, what came and why. The
// conversations open go on, and closing one makes room for a new nick.
TEST(PmSession, PastTheMostConversationsANewNickIsAnErrorLogEntryNotATab) {
  ScriptedServer server;
  Program p(server.port(), 1);
  p.logIn(server);
  ErrorLog &log = p.startup.errorLog();
  const int logged = log.count();

  constexpr int kNicks = 150;
  QByteArray burst;
  for (int i = 0; i < kNicks; ++i)
    burst += ScriptedServer::frame(2, 8, "Nick" + QByteArray::number(i) + ":line " + QByteArray::number(i));
  burst += ScriptedServer::frame(2, 17, QByteArray("Offerer:16777343:1:2000"));
  burst += ScriptedServer::frame(2, 8, QByteArray("nick42:still here"));
  burst += ScriptedServer::frame(1, 10, QByteArray());
  server.sendRaw(burst);
  ASSERT_TRUE(waitUntil([&] { return server.countOf(1, 10) == 1; }, 600000)) << "the ping is answered";

  ChatPM *pm = p.pm();
  ASSERT_NE(pm, nullptr);
  ASSERT_EQ(pm->tabs().count(), kMaxConversations);
  ASSERT_EQ(pm->tabBar()->count(), kMaxConversations);
  EXPECT_EQ(withoutUnreadPrefix(pm->windowTitle()), QStringLiteral("Private Messages: (100)"));
  for (int i = 0; i < kMaxConversations; ++i) {
    EXPECT_EQ(pm->tabs().find(QStringLiteral("Nick%1").arg(i)), i);
    EXPECT_EQ(pm->tabBar()->tabText(i), QStringLiteral("Nick%1").arg(i));
  }
  ConversationView *open = pm->view(pm->tabs().at(42).slot);
  open->flush();
  EXPECT_TRUE(open->toPlainText().contains(QStringLiteral("still here"))) << "an open conversation goes on";

  ASSERT_EQ(log.count() - logged, kNicks - kMaxConversations + 1);
  const QStringList entries = log.text().split(QStringLiteral("\r\n("));
  for (int i = kMaxConversations; i < kNicks; ++i) {
    EXPECT_EQ(pm->tabs().find(QStringLiteral("Nick%1").arg(i)), -1);
    const QString nick = QStringLiteral("Nick%1").arg(i);
    int found = 0;
    for (const QString &entry : entries)
      if (entry.contains(QStringLiteral("private message from %1 ").arg(nick)) &&
          entry.contains(QStringLiteral("%1 wrote: line %2").arg(nick).arg(i)) &&
          entry.contains(QStringLiteral("100 private conversations open")))
        ++found;
    EXPECT_EQ(found, 1) << nick.toStdString();
  }
  EXPECT_TRUE(log.text().contains(QStringLiteral("direct link offered by Offerer ")));
  EXPECT_TRUE(Program::sent(server, 2, 15).isEmpty()) << "the refused offer is not taken";

  // Closing a conversation makes room for one more.
  pm->tabBar()->setCurrentIndex(3);
  pm->closeButton()->click();
  ASSERT_EQ(pm->tabs().count(), kMaxConversations - 1);
  server.send(2, 8, QByteArray("Newcomer:hi"));
  server.send(2, 8, QByteArray("Latecomer:hi"));
  ASSERT_TRUE(waitUntil([&] { return pm->tabs().find(QStringLiteral("Newcomer")) >= 0; }));
  ASSERT_TRUE(waitUntil([&] { return log.text().contains(QStringLiteral("from Latecomer ")); }));
  EXPECT_EQ(pm->tabs().count(), kMaxConversations);
  EXPECT_EQ(pm->tabs().find(QStringLiteral("Latecomer")), -1);
}

// The partner's failed connection (2/17 code 3) without its reason: for an
// open conversation the notice fails with one error-log entry and changes
// nothing; for a nick without a conversation nothing is read, nothing logged.
TEST(PmSession, AFailedLinkWithoutAReasonIsOneErrorLogEntryOnlyForAnOpenConversation) {
  ScriptedServer server;
  Program p(server.port());
  p.logIn(server);
  ErrorLog &log = p.startup.errorLog();
  int pings = 0;
  const auto settle = [&] {
    server.send(1, 10, QByteArray());
    ++pings;
    return waitUntil([&] { return server.countOf(1, 10) == pings; });
  };

  const int before = log.count();
  server.send(2, 17, QByteArray("Bob:0:3"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(log.count(), before) << "no conversation with Bob: nothing is read";

  // Bob's offer waits in his conversation.
  server.send(2, 17, QByteArray("Bob:16777343:1:2000"));
  ASSERT_TRUE(waitUntil([&] { return p.pm() && p.pm()->isVisible(); }));
  ChatPM *pm = p.pm();
  const int slot = pm->tabs().at(0).slot;
  ASSERT_TRUE(waitUntil([&] { return pm->link(slot)->linkState() == LinkState::Accept; }));
  server.send(2, 17, QByteArray("bob:0:3"));
  ASSERT_TRUE(settle());
  ASSERT_EQ(log.count(), before + 1);
  EXPECT_TRUE(log.text().contains(QStringLiteral("field 3 is missing"))) << log.text().toStdString();
  EXPECT_TRUE(log.text().contains(QStringLiteral("Data: 2 17 bob:0:3"))) << log.text().toStdString();
  EXPECT_EQ(pm->link(slot)->linkState(), LinkState::Accept) << "the offer still waits";
  pm->view(slot)->flush();
  EXPECT_FALSE(pm->view(slot)->toPlainText().contains(QStringLiteral("Could NOT Connect")));

  // With its reason the same notice reaches the conversation and logs nothing.
  server.send(2, 17, QByteArray("bob:0:3:refused"));
  ASSERT_TRUE(settle());
  EXPECT_EQ(pm->link(slot)->linkState(), LinkState::Connect);
  pm->view(slot)->flush();
  EXPECT_TRUE(pm->view(slot)->toPlainText().contains(QStringLiteral("Could NOT Connect Because: (refused)")));
  EXPECT_EQ(log.count(), before + 1);
}

// The member's own attempt past the bound, from the buddy list as the
// program wires it: one box says why, shown as typed, and the window stays
// as it was. A conversation already open is still reached.
TEST(PmSession, TheMembersOwnConversationPastTheMostGetsOneBoxSayingWhy) {
  ScriptedServer server;
  Program p(server.port(), 1);
  p.logIn(server);
  server.send(2, 12, QByteArray("work.<b>ann:work.nick7:"));
  server.send(2, 13, QByteArray("+;work.<b>ann;False;False;False;1;:+;work.nick7;False;False;False;1;:"));
  ChatMain *main = p.startup.windows()->main();
  ASSERT_TRUE(waitUntil([&] { return main->buddyItem(QStringLiteral("<b>ann")) != nullptr; }));
  QByteArray burst;
  for (int i = 0; i < kMaxConversations; ++i)
    burst += ScriptedServer::frame(2, 8, "Nick" + QByteArray::number(i) + ":hello");
  burst += ScriptedServer::frame(1, 10, QByteArray());
  server.sendRaw(burst);
  ASSERT_TRUE(waitUntil([&] { return server.countOf(1, 10) == 1; }, 600000)) << "the ping is answered";
  ChatPM *pm = p.pm();
  ASSERT_EQ(pm->tabs().count(), kMaxConversations);
  const auto boxes = [] {
    QList<QMessageBox *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) out << box;
    return out;
  };
  const auto sendMessageTo = [&](const QString &nick) {
    QTreeWidgetItem *item = main->buddyItem(nick);
    main->buddyTree()->setCurrentItem(item);
    item->setSelected(true);
    main->item(QStringLiteral("sendmsg"))->trigger();
  };

  const QString title = pm->windowTitle();
  sendMessageTo(QStringLiteral("<b>ann"));
  sendMessageTo(QStringLiteral("<b>ann"));
  ASSERT_EQ(boxes().size(), 1) << "one box however often the member tries";
  QMessageBox *box = boxes()[0];
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  EXPECT_TRUE(box->text().contains(QStringLiteral("with <b>ann "))) << box->text().toStdString();
  EXPECT_TRUE(box->text().contains(QStringLiteral("100 private conversations open")))
      << box->text().toStdString();
  EXPECT_EQ(pm->tabs().count(), kMaxConversations);
  EXPECT_EQ(pm->tabBar()->count(), kMaxConversations);
  EXPECT_EQ(pm->windowTitle(), title);

  sendMessageTo(QStringLiteral("nick7"));
  EXPECT_EQ(pm->SelectedPartner(), QStringLiteral("Nick7")) << "an open conversation is reached";
  EXPECT_EQ(boxes().size(), 1);
  box->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A later refusal opens a box anew; after a close the member gets his tab.
  sendMessageTo(QStringLiteral("<b>ann"));
  ASSERT_EQ(boxes().size(), 1);
  boxes()[0]->close();
  pm->CloseCurrentTab();
  sendMessageTo(QStringLiteral("<b>ann"));
  EXPECT_EQ(pm->SelectedPartner(), QStringLiteral("<b>ann"));
  EXPECT_EQ(pm->tabs().count(), kMaxConversations);
  EXPECT_TRUE(boxes().isEmpty());
}

// Block writes the ignore entry at once; only the tab's closing waits, and
// it closes the blocked partner's tab, never whatever holds its slot then.
TEST(PmSession, BlockIgnoresAtOnceAndItsDelayedCloseTakesOnlyTheBlockedPartnersTab) {
  ScriptedServer server;
  Program p(server.port(), 1);  // the half-second pause, so the window can close during it
  p.logIn(server);
  server.send(2, 8, QByteArray("Eve:buy now"));
  ASSERT_TRUE(waitUntil([&] { return p.pm() && p.pm()->isVisible(); }));
  p.pm()->blockButton()->click();
  p.pm()->close();
  ASSERT_TRUE(waitUntil([&] { return p.pm() == nullptr; }));
  EXPECT_EQ(p.startup.settings()->IgnoreList, QStringList{"eve"});
  EXPECT_EQ(p.home.readFile("ignore.dat"), "'eve\r\n");
  server.send(2, 8, QByteArray("Eve:still there?"));
  server.send(2, 8, QByteArray("Ann:hi"));
  ASSERT_TRUE(waitUntil([&] { return p.pm() && p.pm()->isVisible(); }));
  EXPECT_EQ(p.pm()->tabs().find("Eve"), -1) << "a blocked member is not heard";

  // Cat's tab closes during the pause and Dan's conversation takes its slot.
  server.send(2, 8, QByteArray("Bob:hi"));
  server.send(2, 8, QByteArray("Cat:hi"));
  ChatPM *pm = p.pm();
  ASSERT_TRUE(waitUntil([&] { return pm->tabs().count() == 3; }));
  pm->tabBar()->setCurrentIndex(2);
  ASSERT_EQ(pm->SelectedPartner(), "Cat");
  const int catSlot = pm->selectedSlot();
  pm->blockButton()->click();
  pm->closeButton()->click();
  pm->OpenPMTab(QStringLiteral("Dan"));
  ASSERT_EQ(pm->selectedSlot(), catSlot) << "the test needs Dan in Cat's old slot";
  // Blocking Bob afterwards: once his tab has gone, Cat's pause is over too.
  pm->tabBar()->setCurrentIndex(1);
  ASSERT_EQ(pm->SelectedPartner(), "Bob");
  pm->blockButton()->click();
  ASSERT_TRUE(waitUntil([&] { return pm->tabs().find("Bob") < 0; }));
  QStringList open;
  for (const PmTabs::Tab &t : pm->tabs().tabs()) open << t.caption;
  EXPECT_EQ(open, (QStringList{"Ann", "Dan"}));
  EXPECT_EQ(p.startup.settings()->IgnoreList, (QStringList{"eve", "cat", "bob"}));
  EXPECT_EQ(p.home.readFile("ignore.dat"), "'eve\r\n'cat\r\n'bob\r\n");
}

}  // namespace
