// Two members talk privately through the built stand-in server, each client
// built as the program builds it (its registry, connection parts and
// private-message window), offscreen.
#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "mainwindow/windows/chatmain.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/conversationview.h"
#include "support/memberclient.h"
#include "support/standinprocess.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One member's client, its password in the keyring.
struct Member : MemberClient {
  Member(const QString &nick, const QString &password) : MemberClient(nick, password) { start(); }

  bool logIn() {
    if (!pickAccount()) return false;
    windows->login()->loginButton()->click();
    return waitUntil([this] { return session.LoggedIn && windows->main()->isVisible(); });
  }
  ChatPM *pm() const { return windows->loadedPM(); }
  QString conversation(const QString &partner) const {
    ConversationView *v = pm()->view(pm()->tabs().at(pm()->tabs().find(partner)).slot);
    v->flush();
    QStringList lines = v->toPlainText().split(u'\n');
    for (QString &l : lines) l = l.simplified();
    return lines.join(u'\n');
  }
  QPlainTextEdit *input() const { return pm()->input(pm()->selectedSlot()); }
  void say(const QString &text) {
    QTest::keyClicks(input(), text);
    QTest::keyClick(input(), Qt::Key_Return);
  }
  QList<QByteArray> sentPms() const {
    QList<QByteArray> out;
    for (const OutMessage &m : windowsSend.sent)
      if (m.type == 2 && m.subtype == 8) out.append(m.payload);
    return out;
  }
};

class PmTwoClients : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob"}), 0);
  }
  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM)};
};

TEST_F(PmTwoClients, AMessagesBWhoSeesItUnreadBothSeeTheOtherTypeBRepliesAndABlocksB) {
  Member alice(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
  Member bob(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
  ASSERT_TRUE(alice.logIn()) << server.output().toStdString();
  ASSERT_TRUE(bob.logIn()) << server.output().toStdString();
  // The server has Bob signed on once Alice's buddy list shows him online
  // (in the general room or not yet: his on-join commands may be quicker).
  ASSERT_TRUE(waitUntil([&] {
    const BuddyModel::Buddy *b = alice.windows->main()->buddies().findBuddy(QStringLiteral("Bob"));
    return b && (b->picture == 1 || b->picture == 2);
  })) << server.output().toStdString();

  // Logging in made the window, hidden, with its server buttons on.
  ASSERT_NE(bob.pm(), nullptr);
  EXPECT_FALSE(bob.pm()->isVisible());
  EXPECT_TRUE(bob.pm()->sendButton()->isEnabled());
  QList<int> bobSounds;
  bob.pm()->setPlaySound([&bobSounds](int event) { bobSounds.append(event); });
  bob.pm()->OpenPMTab(QStringLiteral("Carol"));

  // Alice opens Bob's conversation from her buddy list and writes.
  Q_EMIT alice.windows->main()->privateMessageRequested(QStringLiteral("Bob"));
  ASSERT_NE(alice.pm(), nullptr);
  ASSERT_TRUE(alice.pm()->isVisible());
  EXPECT_EQ(alice.pm()->SelectedPartner(), "Bob");
  alice.say(QStringLiteral("hello Bob: are you <b>there</b>?"));
  EXPECT_EQ(alice.sentPms(), QList<QByteArray>{"Bob:hello Bob: are you <b>there</b>?"});

  // Bob's new tab waits, unread, behind Carol's, with the new-conversation sound.
  ASSERT_TRUE(waitUntil([&] { return bob.pm()->tabs().find("alice") >= 0; }))
      << server.output().toStdString();
  const PmTabs::Tab aliceTab = bob.pm()->tabs().at(bob.pm()->tabs().find("Alice"));
  EXPECT_EQ(aliceTab.image, TabIcon::kUnread);
  EXPECT_EQ(bob.pm()->SelectedPartner(), "Carol");
  EXPECT_EQ(bobSounds, QList<int>{4});
  EXPECT_TRUE(bob.conversation("Alice").contains("Alice: hello Bob: are you there?"))
      << bob.conversation("Alice").toStdString();

  // Bob goes to it and types; Alice sees him typing, then his answer.
  bob.pm()->tabBar()->setCurrentIndex(1);
  EXPECT_EQ(bob.pm()->tabs().at(1).image, TabIcon::kCurrent);
  QTest::keyClicks(bob.input(), QStringLiteral("fine, and you?"));
  EXPECT_TRUE(waitUntil([&] { return alice.pm()->peerTypingLabel()->text() == "Typing Status: (Typing..)"; }))
      << alice.pm()->peerTypingLabel()->text().toStdString();
  QTest::keyClick(bob.input(), Qt::Key_Return);
  EXPECT_TRUE(waitUntil([&] { return alice.conversation("Bob").contains("Bob: fine, and you?"); }))
      << alice.conversation("Bob").toStdString();
  EXPECT_TRUE(
      waitUntil([&] { return alice.pm()->peerTypingLabel()->text() == "Typing Status: (Nothing..)"; }));
  EXPECT_TRUE(alice.conversation("Bob").contains("Alice: hello Bob: are you there?"))
      << "the member's own echo";

  // Alice blocks Bob: her only tab goes, and so does the window.
  alice.pm()->blockButton()->click();
  ASSERT_TRUE(waitUntil([&] { return alice.pm() == nullptr; }));
  EXPECT_EQ(alice.settings.IgnoreList, QStringList{"bob"});
  EXPECT_EQ(home.readFile("ignore.dat"), "'bob\r\n");

  // Bob writes on, types and offers a direct link; then he goes away. Once
  // Alice's buddy list shows him away (in the general room his on-join
  // commands took him to), everything before it has arrived, and none of it
  // opened a conversation.
  bob.say(QStringLiteral("hello?"));
  bob.windowsSend.SendPacket(out::DirectSignal(QStringLiteral("Alice"), out::LinkCode::Offer, "2000"));
  bob.windowsSend.SendPacket(out::SessionCommand(QStringLiteral("/away brb")));
  ASSERT_TRUE(waitUntil([&] {
    const BuddyModel::Buddy *b = alice.windows->main()->buddies().findBuddy(QStringLiteral("Bob"));
    return b && b->picture == 4;
  })) << server.output().toStdString();
  EXPECT_EQ(alice.pm(), nullptr);
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

}  // namespace
