// Two members at one poker table of the built stand-in server, each client
// built as the program builds it, playing a hand of a fixed deck to the
// showdown through the table windows' own buttons.
//
// With TAVEMO_TABLE_SHOTS naming a folder (and a real display), pictures of
// the whole screen are taken in the middle of the hand and at the winner.

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/outpoker.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "mainwindow/windows/chatmain.h"
#include "poker/windows/game.h"
#include "poker/windows/tablechat.h"
#include "support/standinprocess.h"
#include "support/tablemember.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A member's client as the program makes it, the password in the keyring.
struct Member : TableMember {
  using TableMember::TableMember;

  QWidget *panel() const { return table() ? table()->findChild<QWidget *>("Image2") : nullptr; }
  bool myTurn() const { return panel() && !panel()->isHidden(); }
  // Calls when there is something to call, checks otherwise.
  void callOrCheck() {
    auto *call = table()->findChild<QPushButton *>("Command2");
    auto *check = table()->findChild<QPushButton *>("Command3");
    (call->isHidden() ? check : call)->click();
  }
  QString label(const QString &name) const { return table()->findChild<QLabel *>(name)->text(); }
};

// A picture of the whole screen, when asked for, once `ready` holds.
void snapshot(
    const char *name, const std::function<bool()> &ready = [] { return true; }) {
  const QString dir = qEnvironmentVariable("TAVEMO_TABLE_SHOTS");
  if (dir.isEmpty()) return;
  waitUntil([] { return false; }, 700);  // the window manager maps and paints
  waitUntil(ready, 2000);
  QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                               dir + QLatin1Char('/') + name + ".png"});
}

// Alice and Bob logged in to the stand-in, which deals the deck of seed 42
// soon after the second player sits down.
class TableAgainstStandin : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    ASSERT_NE(server.port(), 0) << server.output().toStdString();
    ASSERT_EQ(seed({"--port", QString::number(server.port()), "--account", "Alice", "--account", "Bob"}), 0);
    alicePtr = std::make_unique<Member>(QStringLiteral("Alice"), QStringLiteral("alice-pass"));
    bobPtr = std::make_unique<Member>(QStringLiteral("Bob"), QStringLiteral("bob-pass"));
    ASSERT_TRUE(alicePtr->logIn()) << server.output().toStdString();
    ASSERT_TRUE(bobPtr->logIn()) << server.output().toStdString();
  }

  // Alice opens a table; Bob joins it by name from his main window.
  void sitDown() {
    Member &alice = *alicePtr;
    Member &bob = *bobPtr;
    alice.send(out::TableCreate(QStringLiteral("Alice's Table"), QString(), QStringLiteral("Friendly game")));
    ASSERT_TRUE(waitUntil([&] { return alice.table() != nullptr; }));
    bob.main->item(QStringLiteral("jointable"))->trigger();
    auto *box = bob.main->findChild<QInputDialog *>(QStringLiteral("jointableBox"));
    ASSERT_NE(box, nullptr);
    box->setTextValue(QStringLiteral("alice's table"));
    box->accept();
    ASSERT_TRUE(waitUntil([&] { return bob.table() != nullptr; }));
  }

  TempHome home;
  StandinProcess server{QStringLiteral(STANDIN_PROGRAM), {"--table-seed", "42", "--hand-pause", "300"}};
  std::unique_ptr<Member> alicePtr, bobPtr;
};

}  // namespace

TEST_F(TableAgainstStandin, TwoMembersSitDownAndPlayAHandToTheShowdown) {
  Member &alice = *alicePtr;
  Member &bob = *bobPtr;
  ASSERT_NO_FATAL_FAILURE(sitDown());
  Game *a = alice.table();
  Game *b = bob.table();
  EXPECT_EQ(b->windowTitle(), QStringLiteral("Tavemo Texas Hold'em (Alice's Table)"));
  EXPECT_EQ(b->model().seats[1].nick, QStringLiteral("Alice"));
  EXPECT_TRUE(waitUntil([&] { return a->model().seats[2].nick == QStringLiteral("Bob"); }));
  if (!qEnvironmentVariableIsEmpty("TAVEMO_TABLE_SHOTS")) {
    alice.main->showMinimized();
    bob.main->showMinimized();
    a->move(0, 0);
    b->move(400, 280);
  }

  // Once dealt in, Bob asks to sit the next hand out, so the table stays
  // as this hand leaves it.
  ASSERT_TRUE(waitUntil([&] { return b->model().cards[3].card != 0; }, 10000))
      << server.output().toStdString();
  auto *sitOut = b->findChild<QCheckBox *>(QStringLiteral("Check1"));
  sitOut->click();
  EXPECT_TRUE(sitOut->isChecked());

  // Bob, the little blind heads-up, calls; then both check to the river.
  int actions = 0;
  while (actions < 12) {
    ASSERT_TRUE(waitUntil([&] { return a->bannerShown() || alice.myTurn() || bob.myTurn(); }, 15000))
        << server.output().toStdString();
    if (a->bannerShown()) break;
    // Each acts once his cards are down, as a member would.
    ASSERT_TRUE(waitUntil([&] { return !a->dealing() && !b->dealing(); }));
    Member &acting = alice.myTurn() ? alice : bob;
    if (&acting == &bob && b->Stage() == 3) {
      b->raise();
      snapshot("table-midhand", [&] { return b->model().seats[2].turn == poker::TurnMark::On; });
    }
    acting.callOrCheck();
    ++actions;
  }
  EXPECT_EQ(actions, 8);

  // Eights for Bob against Alice's ace high, on both tables.
  const QString winner = QStringLiteral("Bob wins $20 with Pair of Eights");
  ASSERT_TRUE(waitUntil([&] { return b->bannerShown() && !a->dealing() && !b->dealing(); }));
  EXPECT_EQ(a->bannerText(), winner);
  EXPECT_EQ(b->bannerText(), winner);
  EXPECT_TRUE(b->chat()->text().contains(winner));
  EXPECT_EQ(b->model().seats[2].handText, QStringLiteral("Pair of Eights"));
  EXPECT_EQ(a->model().seats[1].handText, QStringLiteral("High Card - Ace of Clubs"));
  EXPECT_EQ(b->Stage(), 4);
  const QList<int> board{13, 36, 14, 41, 43};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a->model().cards[17 + i].card, board[i]);
    EXPECT_EQ(b->model().cards[17 + i].card, board[i]);
  }
  // Each sees his own cards and the other's backs.
  EXPECT_EQ(b->model().cards[3].card, 34);
  EXPECT_EQ(b->model().cards[1].shown, poker::CardSlot::kBack);
  EXPECT_TRUE(waitUntil([&] {
    return alice.label("Money_1") == QStringLiteral("Cash: $990") && alice.label("Money_2") == "Cash: $1,010";
  }));
  EXPECT_EQ(a->potCaption(), QStringLiteral("Pot Size: $20"));
  b->raise();
  snapshot("table-winner");

  // Logging off closes Bob's table; Alice sees his seat go.
  bob.main->item(QStringLiteral("loginoff"))->trigger();
  EXPECT_TRUE(bob.windows->loadedTables().isEmpty());
  EXPECT_TRUE(waitUntil([&] { return !a->model().seats[2].occupied; }));
  EXPECT_TRUE(a->model().seats[1].occupied);
  EXPECT_TRUE(server.stop()) << server.output().toStdString();
}

// Heads-up the dealer posts the big blind and shows the button, the other
// player the little-blind marker; a raise of $1 from the raise menu is
// taken. The hand goes all in, and the member left without cash reads the
// winner first, then the out-of-cash notice.
TEST_F(TableAgainstStandin, HeadsUpBlindsARaiseOfOneAndTheNoticeAfterTheBanner) {
  Member &alice = *alicePtr;
  Member &bob = *bobPtr;
  ASSERT_NO_FATAL_FAILURE(sitDown());
  Game *a = alice.table();
  Game *b = bob.table();

  // Bob, the little blind, acts first once the cards are down.
  ASSERT_TRUE(waitUntil([&] { return bob.myTurn() && !a->dealing() && !b->dealing(); }, 15000))
      << server.output().toStdString();
  for (Game *g : {a, b}) {
    SCOPED_TRACE(g == a ? "Alice's table" : "Bob's table");
    EXPECT_EQ(g->model().seats[1].marker, poker::Marker::Dealer);
    EXPECT_EQ(g->model().seats[2].marker, poker::Marker::LittleBlind);
    for (int s = 3; s <= poker::kSeats; ++s) EXPECT_EQ(g->model().seats[s].marker, poker::Marker::None) << s;
    EXPECT_TRUE(waitUntil([&] {
      return g->model().seats[1].cashCaption() == "Cash: $990" &&
             g->model().seats[2].cashCaption() == "Cash: $995";
    }));
  }
  EXPECT_FALSE(alice.myTurn());

  // The smallest raise the menu offers: $1 more than the $5 to call.
  b->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
  auto *smallest = b->findChild<QAction *>(QStringLiteral("mnu_raisea"));
  ASSERT_TRUE(smallest->isVisible());
  EXPECT_EQ(smallest->text(), QStringLiteral("Raise: ($1)"));
  smallest->trigger();
  b->findChild<QMenu *>(QStringLiteral("mnu_raise"))->hide();
  ASSERT_TRUE(waitUntil([&] { return alice.myTurn(); })) << server.output().toStdString();
  EXPECT_EQ(a->findChild<QPushButton *>(QStringLiteral("Command2"))->text(), QStringLiteral("Call ($1)"));
  EXPECT_EQ(a->model().seats[2].cashCaption(), QStringLiteral("Cash: $989"));

  // Alice goes all in and Bob calls with all he has: his eights win it all.
  a->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
  a->findChild<QAction *>(QStringLiteral("mnu_allin"))->trigger();
  a->findChild<QMenu *>(QStringLiteral("mnu_raise"))->hide();
  ASSERT_TRUE(waitUntil([&] { return bob.myTurn(); })) << server.output().toStdString();
  auto *bobAllIn = b->findChild<QPushButton *>(QStringLiteral("Command1"));
  EXPECT_EQ(bobAllIn->text(), QStringLiteral("All In ($989)"));
  bobAllIn->click();

  QLabel *notice = a->findChild<QLabel *>(QStringLiteral("Label8"));
  QLabel *link = a->findChild<QLabel *>(QStringLiteral("Label9"));
  ASSERT_TRUE(waitUntil([&] { return a->bannerShown() && !link->isHidden(); }, 15000))
      << server.output().toStdString();
  EXPECT_EQ(a->bannerText(), QStringLiteral("Bob wins $2000 with Pair of Eights"));
  EXPECT_TRUE(notice->isHidden()) << "the banner shows alone";
  ASSERT_TRUE(waitUntil([&] { return !a->bannerShown(); }, 15000));
  EXPECT_FALSE(notice->isHidden());
  EXPECT_EQ(notice->text(), QString::fromLatin1(Game::kOutOfCashText));
  EXPECT_FALSE(b->outOfCashShown());
}
