// The table window as the table messages drive it: seats, the deal, chips,
// turns, the winner, and closing in the middle of a deal.

#include "poker/windows/game.h"

#include "connection/dispatcher.h"
#include "connection/outpoker.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "poker/besthand.h"
#include "poker/cashformat.h"
#include "poker/windows/frmcards.h"
#include "poker/windows/tablechat.h"
#include "poker/windows/tablehandlers.h"
#include "support/temphome.h"
#include "support/testhelpers.h"
#include "tablefixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace {

using poker::CardSlot;
using poker::Marker;
using poker::TurnMark;

constexpr int kBack = CardSlot::kBack;

QByteArray seat(const char *nick, int seat, int cash, bool inHand) {
  return seatRecord(nick, seat, cash, inHand);
}

QByteArray fields(const QList<QByteArray> &parts) {
  return joined(parts, '\x01');
}

using Tables = TestTables;

QLabel *labelOf(Game *g, const QString &name) {
  return g->findChild<QLabel *>(name);
}

QPushButton *command(Game *g, int n) {
  return g->findChild<QPushButton *>(QStringLiteral("Command%1").arg(n));
}

}  // namespace

TEST(GameSeats, ATableSnapshotDrawsItsSeatsAndCardBacks) {
  Tables t(QStringLiteral("ann"));
  Game *g = t.open("Lobby 1", {seat("Ann", 2, 1500, true), seat("Bob", 6, 0, false)}, 3);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->isVisible());
  EXPECT_EQ(g->windowTitle(), QStringLiteral("Tavemo Texas Hold'em (Lobby 1)"));
  EXPECT_EQ(labelOf(g, "Label7")->text(), QStringLiteral("Lobby 1"));
  EXPECT_EQ(labelOf(g, "Label4")->text(), QStringLiteral("A friendly game"));

  const poker::TableModel &m = g->model();
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(m.seats[s].occupied, s == 2 || s == 6) << s;
  EXPECT_TRUE(m.seats[2].inHand);
  EXPECT_FALSE(m.seats[6].inHand);
  // The own record differs from the nick only in case: its hand label shows.
  EXPECT_TRUE(m.seats[2].handVisible);
  EXPECT_FALSE(m.seats[6].handVisible);
  EXPECT_EQ(m.cards[3].shown, kBack);
  EXPECT_EQ(m.cards[4].shown, kBack);
  EXPECT_EQ(m.cards[11].shown, 0);
  EXPECT_EQ(m.cards[12].shown, 0);
  EXPECT_EQ(labelOf(g, "Label2_2")->text(), QStringLiteral("Player: Ann"));
  EXPECT_EQ(labelOf(g, "Money_2")->text(), QStringLiteral("Cash: $1,500"));
  EXPECT_EQ(labelOf(g, "Money_6")->text(), QStringLiteral("Cash: $0"));
  EXPECT_EQ(labelOf(g, "Label2_6")->palette().color(QPalette::WindowText), QColor(183, 3, 4));
  EXPECT_TRUE(labelOf(g, "Label2_1")->isHidden());
  // The turn seat of the snapshot is marked.
  EXPECT_EQ(m.seats[3].turn, TurnMark::On);
}

// The player caption's colour follows the seat in and out of the hand, as
// the label shows it, however often the table is drawn in between.
TEST(GameSeats, ThePlayerCaptionTurnsRedOutOfTheHandAndBlackBackInIt) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("Lobby 1", {seat("Ann", 1, 100, true), seat("Bob", 2, 100, true)});
  ASSERT_NE(g, nullptr);
  const QColor black(Qt::black);
  const QColor outOfHand(183, 3, 4);
  struct Step {
    const char *what;
    bool bobInHand;
    int redraws;  // pot messages after the seats, each drawing the table again
  };
  const Step steps[] = {{"out of the hand", false, 0},
                        {"still out, drawn again", false, 3},
                        {"back in the hand", true, 0},
                        {"still in, drawn again", true, 3},
                        {"out once more", false, 1}};
  QLabel *bob = labelOf(g, "Label2_2");
  QLabel *ann = labelOf(g, "Label2_1");
  for (const Step &step : steps) {
    t.receive(3, fields({joined({seat("Ann", 1, 100, true), seat("Bob", 2, 100, step.bobInHand)}, '\x03'),
                         "Lobby 1"}));
    for (int i = 0; i < step.redraws; ++i) t.receive(8, fields({"Lobby 1", "40"}));
    bob->ensurePolished();
    ann->ensurePolished();
    EXPECT_EQ(bob->palette().color(QPalette::WindowText), step.bobInHand ? black : outOfHand) << step.what;
    EXPECT_EQ(ann->palette().color(QPalette::WindowText), black) << step.what;
  }
}

TEST(GameSeats, SeatMessagesReachTheWindowOfTheirTableOnly) {
  Tables t(QStringLiteral("Ann"));
  Game *lobby =
      t.open("Lobby 1", {seat("Ann", 1, 100, true), seat("Bob", 2, 100, true), seat("Cy", 3, 100, true)});
  Game *other = t.open("Other", {seat("Dee", 4, 700, true), seat("Eve", 5, 700, true)});
  ASSERT_EQ(t.windows.size(), 2);

  // The seat list comes first, the table name second, in any letter case.
  t.receive(2, fields({seat("Fay", 5, 1234567, false), "LOBBY 1"}));
  EXPECT_TRUE(lobby->model().seats[5].occupied);
  EXPECT_EQ(lobby->model().seats[5].cashCaption(), QStringLiteral("Cash: $1,234,567"));
  EXPECT_EQ(other->model().seats[5].nick, QStringLiteral("Eve"));

  // A refresh that lists fewer players hides the missing seats there only.
  t.receive(
      3, fields({joined({seat("Ann", 1, 90, true), seat("Bob", 2, 80, false)}, '\x03') + '\x03', "lobby 1"}));
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(lobby->model().seats[s].occupied, s <= 2) << s;
  EXPECT_FALSE(lobby->model().seats[2].inHand);
  EXPECT_TRUE(other->model().seats[4].occupied);
  EXPECT_TRUE(other->model().seats[5].occupied);

  // Cash of one seat; its visibility stays.
  t.receive(13, fields({"Other", "Eve", "0", "5"}));
  EXPECT_EQ(other->model().seats[5].cashCaption(), QStringLiteral("Cash: $0"));
  EXPECT_TRUE(other->model().seats[5].occupied);

  // A record with a seat the table does not have stops the list there.
  t.receive(2,
            fields({joined({seat("Gus", 7, 5, true), seat("Hal", 9, 5, true), seat("Ida", 8, 5, true)}, '\x03'),
                    "Other"}));
  EXPECT_TRUE(other->model().seats[7].occupied);
  EXPECT_FALSE(other->model().seats[8].occupied);
  t.receive(13, fields({"Other", "", "10", "0"}));
  t.receive(12, fields({"Other", "9", "0", "1"}));
  EXPECT_EQ(other->model().seats[5].cashCaption(), QStringLiteral("Cash: $0"));
}

// A table has one window: the server's snapshot of a table already open is
// drawn in its window, whose name, cards and chat stay, and leaves nothing.
TEST(GameSeats, ASecondSnapshotOfAnOpenTableIsDrawnInItsWindow) {
  Tables t(QStringLiteral("Ann"));
  Game *g =
      t.open("Lobby 1", {seat("Ann", 3, 1500, true), seat("Bob", 1, 300, true), seat("Cy", 6, 0, false)});
  ScaledClock fast(0.01);
  // Ace and King of Spades to Ann; a line of chat.
  t.receive(6, fields({"Lobby 1", "1", "13", "0", "1"}));
  ASSERT_TRUE(waitUntil([&] { return !g->dealing(); }));
  t.receive(5, fields({"Lobby 1", "Bob", "good luck"}));

  t.receive(1,
            fields({"LOBBY 1", "Now with Dee",
                    joined({seat("Ann", 3, 1400, true), seat("Dee", 4, 900, true)}, '\x03'), "0", "75", "4"}));
  ASSERT_EQ(t.windows.size(), 1) << "no second window";
  EXPECT_EQ(g->TableName(), QStringLiteral("Lobby 1")) << "the name it opened with";
  EXPECT_EQ(g->windowTitle(), QStringLiteral("Tavemo Texas Hold'em (Lobby 1)"));
  EXPECT_EQ(labelOf(g, "Label4")->text(), QStringLiteral("Now with Dee"));
  const poker::TableModel &m = g->model();
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(m.seats[s].occupied, s == 3 || s == 4) << s;
  EXPECT_EQ(labelOf(g, "Money_3")->text(), QStringLiteral("Cash: $1,400"));
  EXPECT_TRUE(labelOf(g, "Label2_1")->isHidden());
  EXPECT_EQ(m.cards[5], (CardSlot{1, 1})) << "the own cards stay face up";
  EXPECT_EQ(m.cards[6], (CardSlot{13, 13}));
  EXPECT_EQ(m.cards[7].shown, kBack) << "the newcomer in the hand gets backs";
  EXPECT_EQ(m.cards[8].shown, kBack);
  EXPECT_EQ(g->potCaption(), poker::PotCaption(75));
  EXPECT_EQ(m.seats[4].turn, TurnMark::On);
  EXPECT_TRUE(g->chat()->text().contains(QStringLiteral("good luck")));
  EXPECT_TRUE(t.sender.sent.isEmpty()) << "the table is not left";
  EXPECT_TRUE(t.refused.isEmpty());
}

// Past eight open tables a new table is refused (the windows' owner leaves
// it and tells the member); a table open already is still updated, and a
// closed window makes room again.
TEST(GameSeats, PastEightOpenTablesANewTableIsRefused) {
  Tables t(QStringLiteral("Ann"));
  for (int i = 1; i <= 8; ++i)
    t.open(QByteArray("Table ") + QByteArray::number(i), {seat("Ann", 1, 100, true)});
  ASSERT_EQ(t.windows.size(), 8);
  EXPECT_TRUE(t.refused.isEmpty());

  t.open("Table 9", {seat("Ann", 1, 100, true)});
  EXPECT_EQ(t.windows.size(), 8);
  EXPECT_EQ(t.refused, QStringList{QStringLiteral("Table 9")});
  EXPECT_FALSE(t.windows.last()->isNamed(QStringLiteral("Table 9")));

  t.receive(1, fields({"table 3", "Busy", seat("Ann", 2, 50, true), "0", "0", "0"}));
  EXPECT_EQ(t.windows.size(), 8);
  EXPECT_EQ(t.refused.size(), 1);
  EXPECT_TRUE(t.windows[2]->model().seats[2].occupied);

  t.windows.first()->close();
  t.open("Table 9", {seat("Ann", 1, 100, true)});
  EXPECT_EQ(t.windows.size(), 9);
  EXPECT_EQ(t.windows.last()->TableName(), QStringLiteral("Table 9"));
  EXPECT_EQ(t.refused.size(), 1);
}

TEST(GameDeal, CardsGoDownOneAtATimeWithMarkersAndTheHandDescription) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Bob", 1, 100, true), seat("Ann", 3, 100, true), seat("Cy", 8, 100, true),
                         seat("Dee", 5, 100, false)});
  ScaledClock fast(0.01);
  t.sounds.clear();
  // Ace of Spades and King of Spades to Ann, the dealer in seat 8.
  t.receive(6, fields({"T", "1", "13", "0", "8"}));
  const poker::TableModel &m = g->model();
  EXPECT_EQ(m.seats[8].marker, Marker::Dealer);
  EXPECT_EQ(m.seats[1].marker, Marker::LittleBlind);
  EXPECT_EQ(m.seats[3].marker, Marker::BigBlind);
  // The first card goes down at once, the others after their pauses.
  EXPECT_TRUE(g->dealing());
  EXPECT_EQ(m.cards[1].shown, kBack);
  EXPECT_EQ(m.cards[5].shown, 0);
  EXPECT_EQ(t.sounds, QList<int>{9});
  ASSERT_TRUE(waitUntil([&] { return !g->dealing(); }));
  EXPECT_EQ(t.sounds, QList<int>(6, 9))
      << "three players, two cards each; the seat out of the hand gets none";
  const QList<CardSlot> expected{{kBack, 0}, {kBack, 0}, {1, 1}, {13, 13}, {kBack, 0}, {kBack, 0}};
  const int slots[] = {1, 2, 5, 6, 15, 16};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.cards[slots[i]], expected[i]) << slots[i];
  EXPECT_EQ(m.cards[9].shown, 0);
  EXPECT_EQ(m.cards[10].shown, 0);
  EXPECT_EQ(g->Stage(), 1);
  EXPECT_EQ(m.seats[3].handText, QStringLiteral("High Card - Ace of Spades"));

  // The turn arrives while the flop is still being laid out: it waits its turn.
  t.sounds.clear();
  t.receive(7, fields({"T", "1", "9", "10", "11"}));
  t.receive(7, fields({"T", "2", "12"}));
  EXPECT_EQ(g->Stage(), 1);
  EXPECT_EQ(m.cards[20].shown, 0);
  ASSERT_TRUE(waitUntil([&] { return !g->dealing(); }));
  EXPECT_EQ(t.sounds, QList<int>(4, 9));
  EXPECT_EQ(g->Stage(), 3);
  EXPECT_EQ(m.seats[3].handText, QStringLiteral("Royal Flush!")) << "the turn counted, after the flop";
  t.receive(7, fields({"T", "3", "40"}));
  EXPECT_EQ(g->Stage(), 4);
  EXPECT_EQ(m.cards[21], (CardSlot{40, 40}));
  EXPECT_EQ(m.seats[3].handText, QStringLiteral("Royal Flush!"));
  t.receive(7, fields({"T", "4", "41"}));
  t.receive(7, fields({"T", "3", "53"}));
  EXPECT_EQ(m.cards[21], (CardSlot{40, 40})) << "no fourth stage, no card 53";

  // A fold takes the cards from sight; the slots keep what they held.
  t.receive(10, fields({"T", "ann"}));
  EXPECT_EQ(m.cards[5], (CardSlot{0, 1}));
  EXPECT_EQ(m.cards[6], (CardSlot{0, 13}));

  t.receive(9, fields({"T", "30", "Bob", "Raise"}));
  t.receive(11, fields({"T"}));
  for (int slot = 1; slot <= 21; ++slot) EXPECT_EQ(m.cards[slot], CardSlot{}) << slot;
  for (int s = 1; s <= 8; ++s) {
    EXPECT_EQ(m.seats[s].marker, Marker::None) << s;
    EXPECT_FALSE(m.seats[s].actionVisible) << s;
    EXPECT_TRUE(m.bets[s].isEmpty()) << s;
  }
  EXPECT_EQ(g->potCaption(), QStringLiteral("Pot Size: $0"));
  EXPECT_TRUE(g->NewHand());
  EXPECT_EQ(g->Stage(), 4) << "the stage stays until the next deal";
  EXPECT_TRUE(m.seats[3].handText.isEmpty());
}

// A deal that cannot be dealt stops without an error-log entry; so does a
// board for a table with no window. A board with a window refuses what is
// not a card, with one entry.
TEST(GameDeal, WireNumbersOutsideTheDeckOrTheTableDealNothing) {
  Tables t(QStringLiteral("Ann"));
  ErrorLog log;
  t.dispatcher.setErrorLog(&log);
  Game *g = t.open("T", {seat("Ann", 1, 100, true), seat("Bob", 2, 100, true)});
  const struct {
    int subtype;
    QList<QByteArray> fields;
    int logged;
  } refused[] = {
      {6, {"T", "0", "5", "0", "1"}, 0},    {6, {"T", "5", "53", "0", "1"}, 0},
      {6, {"T", "5", "6", "0", "9"}, 0},    {6, {"T", "5", "6", "0", "0"}, 0},
      {6, {"T", "5", "x", "0", "1"}, 0},    {6, {"Gone", "0", "5", "0", "1"}, 0},
      {6, {"Gone", "5", "6", "0", "1"}, 0}, {7, {"Gone", "1", "0", "53", "5"}, 0},
      {7, {"Gone", "2", "x"}, 0},           {7, {"Gone", "1", "5"}, 0},
      {7, {"T", "1", "0", "5", "6"}, 1},    {7, {"T", "2", "x"}, 1},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(fields(r.fields).toStdString());
    const int before = log.count();
    t.receive(r.subtype, fields(r.fields));
    EXPECT_EQ(log.count() - before, r.logged) << log.text().toStdString();
    EXPECT_FALSE(g->dealing());
    for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(g->model().cards[slot].shown, kBack);
    for (int slot = 17; slot <= 21; ++slot) EXPECT_EQ(g->model().cards[slot].shown, 0);
  }
  EXPECT_TRUE(t.sounds.isEmpty());
}

TEST(GameDeal, AWindowClosedInTheMiddleOfADealDealsNoMore) {
  Tables t(QStringLiteral("Ann"));
  QPointer<Game> g = t.open("Lobby 1", {seat("Ann", 1, 100, true), seat("Bob", 2, 100, true)});
  ScaledClock fast(0.01);
  t.receive(6, fields({"T", "1", "2", "0", "1"}));
  t.receive(6, fields({"Lobby 1", "1", "2", "0", "1"}));
  ASSERT_TRUE(g->dealing());
  const int soundsAtClose = static_cast<int>(t.sounds.size());
  g->close();
  ASSERT_TRUE(waitUntil([&] { return g.isNull(); }));
  t.receive(6, fields({"Lobby 1", "3", "4", "0", "1"}));
  waitUntil([] { return false; }, 100);  // well past the remaining pauses
  EXPECT_EQ(t.sounds.size(), soundsAtClose);
  ASSERT_EQ(t.sender.sent.size(), 1);
  EXPECT_EQ(t.sender.sent.first(), out::TableLeave(QStringLiteral("Lobby 1")));
}

TEST(GameBets, BetsAndThePotAreDrawnAsChipPilesWithCaptionsAndSounds) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Ann", 1, 100, true), seat("Bob", 2, 100, true)});
  ScaledClock fast(0.01);
  const struct {
    const char *amount;
    const char *nick;
    const char *action;
    QList<int> sounds;
    int seat;
    QList<QList<int>> piles;
  } cases[] = {
      {"1234",
       "bob",
       "Raise",
       {10},
       2,
       {{100, 100, 100, 100, 100, 100, 100, 100, 25, 5}, {100, 100, 100, 100, 1, 1, 1, 1}}},
      {"0", "Ann", "FOLD", {12}, 1, {}},
      {"7", "Ann", "raise and call", {10}, 1, {{5, 1, 1}}},
      {"10", "Ann", "Little Blind", {}, 1, {{10}}},
      {"10", "Nobody", "Check", {11}, 0, {}},
  };
  for (const auto &c : cases) {
    t.sounds.clear();
    t.receive(9, fields({"T", c.amount, c.nick, c.action}));
    EXPECT_EQ(t.sounds, c.sounds) << c.action;
    if (!c.seat) continue;
    EXPECT_EQ(g->model().bets[c.seat], c.piles) << c.action;
    EXPECT_TRUE(g->model().seats[c.seat].actionVisible);
    EXPECT_EQ(g->model().seats[c.seat].actionText, QString::fromLatin1(c.action));
  }
  // Each caption goes two seconds after its player's last action.
  ASSERT_TRUE(
      waitUntil([&] { return !g->model().seats[1].actionVisible && !g->model().seats[2].actionVisible; }));
  EXPECT_TRUE(g->model().seats[1].actionText.isEmpty());

  t.receive(9, fields({"T", "5000000", "Bob", "All In"}));
  EXPECT_EQ(g->model().bets[2], QList<QList<int>>(5, QList<int>(8, 100))) << "a bet is drawn as 5000 at most";
  t.receive(8, fields({"T", "1000"}));
  EXPECT_TRUE(g->model().bets[2].isEmpty());
  EXPECT_EQ(g->model().pot, (QList<QList<int>>{QList<int>(8, 100)}));
  EXPECT_EQ(g->potCaption(), QStringLiteral("Pot Size: $1000"));
}

TEST(GameBets, AMemberWatchingAHandSeesTheBlindsAndCardBacksAtTheBigBlind) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Bob", 2, 100, true), seat("Cy", 4, 100, true), seat("Dee", 6, 100, true),
                         seat("Ann", 7, 100, false)});
  ScaledClock fast(0.01);
  t.receive(11, fields({"T"}));
  t.sounds.clear();
  t.receive(9, fields({"T", "5", "Dee", "Little Blind"}));
  t.receive(9, fields({"T", "10", "Bob", "Big Blind"}));
  const poker::TableModel &m = g->model();
  EXPECT_EQ(m.seats[2].marker, Marker::BigBlind);
  EXPECT_EQ(m.seats[6].marker, Marker::LittleBlind);
  EXPECT_EQ(m.seats[4].marker, Marker::Dealer);
  EXPECT_FALSE(g->NewHand());
  ASSERT_TRUE(waitUntil([&] { return !g->dealing(); }));
  EXPECT_EQ(t.sounds, QList<int>(6, 9));
  for (int s : {2, 4, 6}) {
    EXPECT_EQ(m.cards[2 * s - 1].shown, kBack) << s;
    EXPECT_EQ(m.cards[2 * s].shown, kBack) << s;
  }
  EXPECT_EQ(m.cards[13].shown, 0) << "the watching member gets no cards";
  // Only the first big blind of a hand does this.
  t.sounds.clear();
  t.receive(9, fields({"T", "10", "Cy", "Big Blind"}));
  EXPECT_FALSE(g->dealing());
  EXPECT_EQ(m.seats[4].marker, Marker::Dealer);
}

TEST(GameTurn, TheOwnTurnPanelOffersWhatTheCashAllows) {
  const struct {
    const char *toCall;
    int cash;
    const char *command1;
    const char *call;  // empty: hidden
    bool check;
    QList<int> raises;  // the items shown, largest first
    const char *allIn;
    int press;  // raise item to choose, -1 for Command1
    QByteArray sends;
  } cases[] = {
      {"0",
       1000,
       "Bet",
       "",
       true,
       {250, 125, 62, 31, 10, 2},
       "All In: ($1000)",
       0,
       "1\x01"
       "250"},
      {"100",
       1000,
       "Raise",
       "Call ($100)",
       false,
       {225, 112, 56, 28, 9, 1},
       "All In: ($1000)",
       5,
       "1\x01"
       "101"},
      {"100",
       130,
       "Raise",
       "Call ($100)",
       false,
       {7, 3, 1},
       "All In: ($130)",
       0,
       "1\x01"
       "107"},
      {"100",
       50,
       "All In ($50)",
       "",
       false,
       {},
       "All In: ($50)",
       -1,
       "5\x01"
       "ALLIN"},
      {"0", 0, "Bet", "", true, {}, "All In: ($0)", -1, ""},
  };
  for (const auto &c : cases) {
    Tables t(QStringLiteral("Ann"));
    Game *g = t.open("T", {seat("Ann", 4, c.cash, true), seat("Bob", 5, 100, true)});
    t.receive(12, fields({"T", "4", c.toCall, "1"}));
    const std::string tag = std::string(c.toCall) + "/" + std::to_string(c.cash);
    EXPECT_EQ(t.sounds, QList<int>{13}) << tag;
    EXPECT_FALSE(g->findChild<QWidget *>("Image2")->isHidden()) << tag;
    EXPECT_EQ(command(g, 1)->text(), QString::fromLatin1(c.command1)) << tag;
    EXPECT_EQ(command(g, 2)->isHidden(), !*c.call) << tag;
    if (*c.call) {
      EXPECT_EQ(command(g, 2)->text(), QString::fromLatin1(c.call)) << tag;
    }
    EXPECT_EQ(command(g, 3)->isHidden(), !c.check) << tag;
    EXPECT_FALSE(command(g, 4)->isHidden()) << tag;
    const char *items[] = {"mnu_raise4", "mnu_raise3", "mnu_raise2",
                           "mnu_raise1", "mnu_raise0", "mnu_raisea"};
    QList<int> shown;
    for (const char *name : items) {
      QAction *item = g->findChild<QAction *>(QLatin1String(name));
      if (item->isVisible()) shown.append(item->text().section('$', 1).chopped(1).toInt());
    }
    EXPECT_EQ(shown, c.raises) << tag;
    EXPECT_EQ(g->findChild<QAction *>("mnu_allin")->text(), QString::fromLatin1(c.allIn)) << tag;
    if (!*c.sends) continue;
    if (c.press >= 0)
      g->findChild<QAction *>(QLatin1String(items[c.press]))->trigger();
    else
      command(g, 1)->click();
    ASSERT_EQ(t.sender.sent.size(), 1) << tag;
    EXPECT_EQ(t.sender.sent.first().payload, c.sends) << tag;
    EXPECT_TRUE(g->findChild<QWidget *>("Image2")->isHidden()) << tag;
  }
}

TEST(GameTurn, MarkersFollowTheTurnAndOnlyASeatedMemberGetsThePanel) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Ann", 1, 0, true), seat("Bob", 2, 500, true)});
  Game *watching = t.open("W", {seat("Bob", 2, 500, true)});
  ScaledClock fast(0.01);
  t.receive(9, fields({"T", "10", "Bob", "Big Blind"}));
  // Nothing to put in while something is to be called: all in, unasked.
  t.receive(12, fields({"T", "1", "10", "1"}));
  ASSERT_EQ(t.sender.sent.size(), 1);
  EXPECT_EQ(t.sender.sent.first(), out::TableAct(out::PokerAction::AllIn));
  EXPECT_TRUE(g->findChild<QWidget *>("Image2")->isHidden());
  t.receive(12, fields({"W", "2", "10", "1"}));
  EXPECT_EQ(watching->model().seats[2].turn, TurnMark::None) << "a member not seated there marks nothing";
  EXPECT_EQ(t.sender.sent.size(), 1);

  t.receive(12, fields({"T", "2", "0", "1"}));
  EXPECT_EQ(g->model().seats[1].turn, TurnMark::None);
  EXPECT_EQ(g->model().seats[2].turn, TurnMark::On);
  EXPECT_FALSE(g->model().seats[2].actionVisible) << "the acting seat's last caption goes";
  EXPECT_TRUE(command(g, 1)->isHidden());
  // The marker blinks.
  ASSERT_TRUE(waitUntil([&] { return g->model().seats[2].turn == TurnMark::Off; }));
  ASSERT_TRUE(waitUntil([&] { return g->model().seats[2].turn == TurnMark::On; }));

  t.receive(12, fields({"T", "-1", "0", "0"}));
  for (int s = 1; s <= 8; ++s) EXPECT_EQ(g->model().seats[s].turn, TurnMark::None) << s;
  EXPECT_EQ(t.sender.sent.size(), 1);
}

TEST(GameTurn, AnIdleMemberIsAlertedTwiceThenFoldedAndSatOut) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Ann", 3, 500, true), seat("Bob", 4, 500, true)});
  ScaledClock fast(0.001);  // 15 seconds are 15 ms
  g->showMinimized();
  t.receive(12, fields({"T", "3", "10", "1"}));
  ASSERT_TRUE(waitUntil([&] { return t.sender.sent.size() == 2; }));
  EXPECT_EQ(t.sender.sent,
            (QList<OutMessage>{out::TableAct(out::PokerAction::Fold), out::TableSitOut(true)}));
  EXPECT_EQ(t.sounds, QList<int>(5, 13)) << "the turn, then two double alerts";
  EXPECT_EQ(g->TurnTicks(), 3);
  EXPECT_FALSE(g->isMinimized()) << "an alert brings the window back";
  EXPECT_TRUE(g->findChild<QWidget *>("Image2")->isHidden());
  auto *box = g->findChild<QCheckBox *>("Check1");
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(box->isEnabled()) << "a sit-out by timeout is not guarded";
  waitUntil([] { return false; }, 100);
  EXPECT_EQ(t.sender.sent.size(), 2);

  // Unticking asks to play again; ticking by hand greys the box a moment.
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(t.sender.sent.last(), out::TableSitOut(false));
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(t.sender.sent.last(), out::TableSitOut(true));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_TRUE(waitUntil([&] { return box->isEnabled(); }));
}

TEST(GameWinner, TheWinnerEndsTheTurnAndShowsInTheBannerAndTheChat) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Ann", 1, 500, true), seat("Bob", 2, 500, true)});
  ScaledClock fast(0.01);
  t.receive(12, fields({"T", "1", "0", "1"}));
  t.receive(14, fields({"T", "Bob wins $20 with <b>Pair of Eights</b>"}));
  EXPECT_TRUE(g->NewHand());
  EXPECT_EQ(g->model().seats[1].turn, TurnMark::None);
  EXPECT_TRUE(g->findChild<QWidget *>("Image2")->isHidden());
  EXPECT_TRUE(g->bannerShown());
  EXPECT_EQ(g->bannerText(), QStringLiteral("Bob wins $20 with <b>Pair of Eights</b>"));
  EXPECT_EQ(labelOf(g, "Label6")->textFormat(), Qt::PlainText);
  // The line's markup takes effect: the tags do not show.
  EXPECT_TRUE(
      g->chat()->text().contains(QStringLiteral("\u00bb Game \u00ab   Bob wins $20 with Pair of Eights")))
      << g->chat()->text().toStdString();
  ASSERT_TRUE(waitUntil([&] { return !g->bannerShown(); }));
  waitUntil([] { return false; }, 600);  // long past the turn timeout
  EXPECT_TRUE(t.sender.sent.isEmpty()) << "no fold after the winner";

  // The out-of-cash notice and its link, which asks for money.
  Game *other = t.open("Other", {seat("Ann", 1, 0, true)});
  t.receive(15, fields({"T", "1"}));
  t.receive(15, fields({"T", "1"}));
  EXPECT_TRUE(g->outOfCashShown());
  EXPECT_FALSE(other->outOfCashShown());
  QLabel *link = labelOf(g, "Label9");
  const QColor before = link->palette().color(QPalette::WindowText);
  ASSERT_TRUE(waitUntil([&] { return link->palette().color(QPalette::WindowText) != before; }))
      << "the link blinks";
  for (int i = 0; i < 3; ++i) QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(t.sender.sent, QList<OutMessage>(3, out::TableAskCash()));
  EXPECT_TRUE(g->outOfCashShown());
  t.receive(15, fields({"T", "3"}));
  EXPECT_TRUE(g->outOfCashShown());
  t.receive(15, fields({"T", "2"}));
  EXPECT_FALSE(g->outOfCashShown());
}

// The out-of-cash notice lies where the winner banner shows, so the two
// show one at a time: the banner first, then the notice, unless the server
// took it back meanwhile. The link beside the table stays in reach.
TEST(GameWinner, TheBannerAndTheOutOfCashNoticeShowOneAtATime) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Ann", 1, 0, true), seat("Bob", 2, 1990, true)});
  QLabel *notice = labelOf(g, "Label8");
  QLabel *link = labelOf(g, "Label9");
  ASSERT_TRUE(g->findChild<QWidget *>("Picture1")->geometry().intersects(notice->geometry()));
  ScaledClock fast(0.01);
  const auto shown = [&] {
    return std::make_tuple(g->bannerShown(), !notice->isHidden(), !link->isHidden());
  };
  using Shown = std::tuple<bool, bool, bool>;  // banner, notice, link

  // The end of a hand that took the member's last chip.
  t.receive(14, fields({"T", "Bob wins $1990 with Pair of Eights"}));
  t.receive(15, fields({"T", "1"}));
  EXPECT_EQ(shown(), Shown(true, false, true));
  ASSERT_TRUE(waitUntil([&] { return !g->bannerShown(); }));
  EXPECT_EQ(shown(), Shown(false, true, true));

  // A winner while the notice shows: the notice waits, then comes back.
  t.receive(14, fields({"T", "Bob wins $20"}));
  EXPECT_EQ(shown(), Shown(true, false, true));
  ASSERT_TRUE(waitUntil([&] { return !g->bannerShown(); }));
  EXPECT_EQ(shown(), Shown(false, true, true));

  // Money given while the banner shows: nothing comes back after it.
  t.receive(14, fields({"T", "Bob wins $30"}));
  t.receive(15, fields({"T", "2"}));
  EXPECT_EQ(shown(), Shown(true, false, false));
  ASSERT_TRUE(waitUntil([&] { return !g->bannerShown(); }));
  EXPECT_EQ(shown(), Shown(false, false, false));
}

// A hand with side pots has one winner's line per pot: the banner shows
// them all, until the next hand begins.
TEST(GameWinner, EveryWinnersLineOfAHandShowsInTheBanner) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Ann", 1, 500, true), seat("Bob", 2, 500, true), seat("Cy", 3, 500, true)});
  const QString main = QStringLiteral("Ann wins $300 with Pair of Aces");
  const QString side = QStringLiteral("Side pot: Bob wins $400 with Pair of Kings");
  {
    // The banner stays up until the test has looked, however late the
    // turn that fills it comes.
    ScaledClock slow(1000);
    t.receive(14, fields({"T", main.toLatin1()}));
    t.receive(14, fields({"T", side.toLatin1()}));
    // Lines of one turn show together at its end.
    EXPECT_TRUE(waitUntil([&] { return g->bannerText() == main + u'\n' + side; }))
        << g->bannerText().toStdString();
    EXPECT_TRUE(g->chat()->text().contains(main));
    EXPECT_TRUE(g->chat()->text().contains(side));

    // The next hand's winner starts the banner afresh.
    t.receive(11, fields({"T"}));
    t.receive(14, fields({"T", "Cy wins $20"}));
    EXPECT_EQ(g->bannerText(), QStringLiteral("Cy wins $20"));
  }

  // So does a winner after the banner closed.
  ScaledClock fast(0.01);
  t.receive(14, fields({"T", "Cy wins $30"}));
  ASSERT_TRUE(waitUntil([&] { return !g->bannerShown(); }));
  t.receive(14, fields({"T", "Bob wins $40"}));
  EXPECT_EQ(g->bannerText(), QStringLiteral("Bob wins $40"));
}

// The banner holds the newest lines of a hand, at most 16 of them: a 17th
// drops the oldest. Once it hides it holds nothing, and the next winner
// starts it afresh.
TEST(GameWinner, TheBannerKeepsSixteenLinesAndStartsEmptyAfterItHides) {
  Tables t(QStringLiteral("Ann"));
  Game *g = t.open("T", {seat("Ann", 1, 500, true), seat("Bob", 2, 500, true)});
  QStringList lines;
  const auto win = [&](int pot) {
    lines.append(QStringLiteral("Side pot %1: Bob wins $%1").arg(pot));
    t.receive(14, fields({"T", lines.last().toLatin1()}));
  };
  {
    // The banner stays up until the test has looked, however late the
    // turn that fills it comes.
    ScaledClock slow(1000);
    for (int pot = 1; pot <= poker::kMostWinnerLines + 1; ++pot) win(pot);
    EXPECT_TRUE(waitUntil([&] { return g->bannerText() == lines.mid(1).join(u'\n'); }))
        << g->bannerText().toStdString();
  }

  // A line in a later turn shows at once and drops the oldest too; the
  // banner it keeps up hides soon.
  ScaledClock fast(0.01);
  win(poker::kMostWinnerLines + 2);
  EXPECT_EQ(g->bannerText(), lines.mid(2).join(u'\n'));
  ASSERT_TRUE(waitUntil([&] { return !g->bannerShown(); }));
  EXPECT_EQ(g->bannerText(), QString());
  t.receive(14, fields({"T", "Cy wins $5"}));
  EXPECT_EQ(g->bannerText(), QStringLiteral("Cy wins $5"));
}

TEST(GameSeats, TheSeatLabelOpensAPrivateTabAndTheSeatMenu) {
  Tables t(QStringLiteral("Ann"));
  t.buddies << QStringLiteral("BOB");
  Game *g = t.open("T", {seat("Ann", 1, 500, true), seat("Bob", 2, 500, true), seat("Cy", 3, 500, true)});
  QTest::mouseDClick(labelOf(g, "Label2_1"), Qt::LeftButton);
  EXPECT_EQ(t.privates, QStringList{"Ann"}) << "the member's own seat too";

  auto *menu = g->findChild<QMenu *>("mnu_click");
  auto *view = g->findChild<QAction *>("mnu_view");
  auto *add = g->findChild<QAction *>("mnuaddbuddy");
  QTest::mouseClick(labelOf(g, "Label2_2"), Qt::RightButton);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_FALSE(add->isEnabled()) << "already a buddy";
  view->trigger();
  menu->hide();
  QTest::mouseClick(labelOf(g, "Label2_3"), Qt::RightButton);
  EXPECT_TRUE(add->isEnabled());
  add->trigger();
  menu->hide();
  EXPECT_EQ(t.sender.sent,
            (QList<OutMessage>{out::ProfileGet(QStringLiteral("Bob")), out::BuddyAdd(QStringLiteral("Cy"))}));
}
