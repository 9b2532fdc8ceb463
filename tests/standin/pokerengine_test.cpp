#include "pokerengine.h"
#include "connection/inpoker.h"
#include "foundation/cp1252.h"
#include "poker/blinds.h"
#include "poker/turnoptions.h"
#include "rawclient.h"

#include <gtest/gtest.h>

namespace {

const QChar F = msg::kField;

// Cards by name: "As" the ace of spades, "Th" the ten of hearts.
int card(const char *name) {
  const QString ranks = QStringLiteral("A23456789TJQK");
  const QString suits = QStringLiteral("scdh");
  return suits.indexOf(QLatin1Char(name[1])) * 13 + ranks.indexOf(QLatin1Char(name[0])) + 1;
}
QList<int> cards(std::initializer_list<const char *> names) {
  QList<int> out;
  for (const char *n : names) out.append(card(n));
  return out;
}

// One table whose messages are kept per member, read back through the
// client's own parsers.
struct Table {
  struct Sent {
    QString nick;
    msg::Id id;
    QString payload;
  };
  QList<Sent> log;
  PokerEngine engine{"Fun Table", "Friendly", "", 7,
                     [this](const QString &nick, msg::Id id, const QString &p) {
                       log.append({nick, id, p});
                     }};

  explicit Table(std::initializer_list<const char *> players) {
    for (const char *p : players) EXPECT_EQ(engine.join(p, ""), PokerEngine::Join::Seated);
    log.clear();
  }
  QStringList to(const QString &nick, msg::Id id) const {
    QStringList out;
    for (const Sent &s : log)
      if (s.nick == nick && s.id == id) out.append(s.payload);
    return out;
  }
  template <typename T>
  QList<T> read(const QString &nick) const {
    QList<T> out;
    for (const QString &p : to(nick, msg::Id{T::kType, T::kSubtype})) {
      const auto parsed = T::parse(cp1252::toWire(p));
      EXPECT_FALSE(parsed.failure) << p.toStdString();
      if (parsed.value) out.append(*parsed.value);
    }
    return out;
  }
  // The member whose turn the last announcement gave.
  QString turn() const {
    if (!engine.handRunning()) return {};
    for (const char *n : {"Alice", "Bob", "Carol"})
      if (engine.seatOf(n) == engine.turnSeat()) return n;
    return {};
  }
  // Acts for whoever is to act; fails when it is someone else.
  void act(const QString &nick, const QString &payload) {
    ASSERT_EQ(turn(), nick) << payload.toStdString();
    engine.act(nick, payload);
  }
  QStringList winners(const QString &nick) const {
    QStringList out;
    for (const auto &w : read<in::TableWinner>(nick)) out.append(w.text);
    return out;
  }
};

}  // namespace

TEST(PokerEngine, HeadsUpHandPlayedToAShowdown) {
  Table t({"Alice", "Bob"});
  // Dealer seat 1: the first card goes to seat 2, then seat 1, twice.
  t.engine.stackDeck(cards({"As", "2c", "Ah", "7d", "Kd", "9s", "4h", "3c", "Jd"}));
  ASSERT_TRUE(t.engine.canDeal());
  t.engine.startHand();
  EXPECT_EQ(t.engine.dealerSeat(), 1);

  for (const char *n : {"Alice", "Bob"}) {
    EXPECT_EQ(t.to(n, msg::out::TableNewHand), QStringList{"Fun Table"});
    const auto seats = t.read<in::TableSeatsRefresh>(n);
    ASSERT_EQ(seats.size(), 1);
    EXPECT_EQ(seats[0].table, "Fun Table");
    ASSERT_EQ(seats[0].seats.size(), 2);
    EXPECT_TRUE(seats[0].seats[0].inHand && seats[0].seats[1].inHand);
    // Heads-up the dealer posts the big blind, as the client's markers say.
    const auto bets = t.read<in::TableBetShown>(n);
    ASSERT_EQ(bets.size(), 2);
    EXPECT_EQ(bets[0].nick, "Bob");
    EXPECT_EQ(bets[0].action, "Little Blind");
    EXPECT_EQ(bets[0].amount, 5);
    EXPECT_EQ(bets[1].nick, "Alice");
    EXPECT_EQ(bets[1].action, "Big Blind");
    EXPECT_EQ(bets[1].amount, 10);
  }
  poker::SeatsInHand inHand{};
  inHand[1] = inHand[2] = true;
  EXPECT_EQ(poker::DealMarkers(1, inHand), (poker::BlindMarkers{1, 2, 0}));
  EXPECT_EQ(poker::BigBlindMarkers(1, inHand), (poker::BlindMarkers{1, 2, 0}));

  const auto aliceDeal = t.read<in::TableDealt>("Alice");
  const auto bobDeal = t.read<in::TableDealt>("Bob");
  ASSERT_EQ(aliceDeal.size(), 1);
  ASSERT_EQ(bobDeal.size(), 1);
  EXPECT_EQ(aliceDeal[0].deal->card1, card("2c"));
  EXPECT_EQ(aliceDeal[0].deal->card2, card("7d"));
  EXPECT_EQ(aliceDeal[0].deal->dealerSeat, 1);
  EXPECT_EQ(bobDeal[0].deal->card1, card("As"));
  EXPECT_EQ(bobDeal[0].deal->card2, card("Ah"));

  // The little blind acts first, before the flop with 5 to call and after
  // it too.
  auto turns = t.read<in::TableTurn>("Alice");
  ASSERT_EQ(turns.size(), 1);
  EXPECT_EQ(turns[0].seat, 2);
  EXPECT_EQ(turns[0].amount, 5);
  EXPECT_EQ(turns[0].flag, 1);
  t.act("Bob", "2");
  t.act("Alice", "3");
  EXPECT_EQ(t.read<in::TablePot>("Bob").last().pot, 20);
  for (int street = 0; street < 3; ++street) {
    t.act("Bob", "3");
    t.act("Alice", "3");
  }
  const auto board = t.read<in::TableBoard>("Alice");
  ASSERT_EQ(board.size(), 3);
  EXPECT_EQ(board[0].stage, "1");
  EXPECT_EQ(board[0].cards, cards({"Kd", "9s", "4h"}));
  EXPECT_EQ(board[1].cards, cards({"3c"}));
  EXPECT_EQ(board[2].stage, "3");
  EXPECT_EQ(board[2].cards, cards({"Jd"}));

  EXPECT_FALSE(t.engine.handRunning());
  EXPECT_EQ(t.winners("Alice"), QStringList{"Bob wins $20 with Pair of Aces"});
  EXPECT_EQ(t.winners("Bob"), t.winners("Alice"));
  EXPECT_EQ(t.engine.cashOf("Bob"), 1010);
  EXPECT_EQ(t.engine.cashOf("Alice"), 990);
  const auto cash = t.read<in::TableCash>("Alice");
  EXPECT_EQ(cash.last().seat, 2);
  EXPECT_EQ(cash.last().cash, 1010);

  // The next hand moves the button on.
  t.engine.startHand();
  EXPECT_EQ(t.engine.dealerSeat(), 2);
}

TEST(PokerEngine, ShowdownsPayTheRightPots) {
  const struct {
    const char *what;
    std::initializer_list<const char *> deck;  // seat 2, seat 3, seat 1, twice; board
    QStringList winners;
    double alice, bob, carol;
  } rows[] = {
      {"main pot to the short stack, the side pot to the better of the rest",
       {"Kc", "2d", "As", "Kd", "7h", "Ah", "9c", "4s", "5d", "Jh", "3c"},
       {"Alice wins $300 with Pair of Aces", "Side pot: Bob wins $400 with Pair of Kings"},
       300,
       1100,
       700},
      {"a royal flush on the board splits every pot",
       {"2c", "3d", "4h", "5c", "6d", "7h", "Ts", "Js", "Qs", "Ks", "As"},
       {"Bob, Carol and Alice split $300 with Royal Flush!",
        "Side pot: Bob and Carol split $400 with Royal Flush!"},
       100,
       1000,
       1000},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    Table t({"Alice", "Bob", "Carol"});
    t.engine.setCash("Alice", 100);
    t.engine.stackDeck(cards(r.deck));
    t.engine.startHand();  // dealer 1, little blind 2, big blind 3
    t.act("Alice", "5" + QString(F) + "ALLIN");
    t.act("Bob", "2");
    t.act("Carol", "1" + QString(F) + "290");  // to 300
    t.act("Bob", "2");
    for (int street = 0; street < 3; ++street) {
      t.act("Bob", "3");
      t.act("Carol", "3");
    }
    EXPECT_FALSE(t.engine.handRunning());
    EXPECT_EQ(t.winners("Carol"), r.winners);
    EXPECT_EQ(t.engine.cashOf("Alice"), r.alice);
    EXPECT_EQ(t.engine.cashOf("Bob"), r.bob);
    EXPECT_EQ(t.engine.cashOf("Carol"), r.carol);
    const auto bets = t.read<in::TableBetShown>("Alice");
    EXPECT_EQ(bets[2].action, "All In");
    EXPECT_EQ(bets[4].action, "Raise");
    EXPECT_EQ(bets[4].amount, 300);
  }
}

TEST(PokerEngine, OutOfTurnAndOutOfRuleActionsChangeNothing) {
  Table t({"Alice", "Bob", "Carol"});
  t.engine.startHand();  // Alice (seat 1) is first to act, 10 to call
  const qsizetype before = t.log.size();
  const struct {
    const char *who, *payload;
  } rows[] = {{"Bob", "2"},   {"Carol", "4"},      {"Alice", "3"},       {"Alice", ""}, {"Alice", "9"},
              {"Alice", "1"}, {"Alice", "1\x01x"}, {"Alice", "1\x01-5"}, {"Dave", "4"}};
  for (const auto &r : rows) t.engine.act(r.who, QString::fromLatin1(r.payload));
  EXPECT_EQ(t.log.size(), before);
  EXPECT_EQ(t.turn(), "Alice");
  // A raise smaller than the call is a call.
  t.act("Alice", "1" + QString(F) + "4");
  EXPECT_EQ(t.read<in::TableBetShown>("Bob").last().action, "Call");
  EXPECT_EQ(t.engine.cashOf("Alice"), 990);
}

TEST(PokerEngine, FoldsAndLeavingHandThePotToTheLastPlayer) {
  {
    Table t({"Alice", "Bob", "Carol"});
    t.engine.startHand();
    t.act("Alice", "1" + QString(F) + "40");
    t.act("Bob", "4");
    t.act("Carol", "4");
    // Her bet nobody called goes back to her before she takes the pot.
    EXPECT_EQ(t.winners("Bob"), QStringList{"Alice wins $25"});
    EXPECT_EQ(t.engine.cashOf("Alice"), 1015);
    EXPECT_EQ(t.read<in::TableFolded>("Alice").size(), 2);
    const auto seat = t.read<in::TableSeatUpdate>("Alice").last();
    EXPECT_EQ(seat.seats[0].nick, "Carol");
    EXPECT_FALSE(seat.seats[0].inHand);
  }
  {
    Table t({"Alice", "Bob"});
    t.engine.startHand();  // Bob to act
    t.engine.leave("Bob");
    // His blind stays in the pot; what of her big blind he never matched
    // goes back to her.
    EXPECT_EQ(t.winners("Alice"), QStringList{"Alice wins $10"});
    const auto lines = t.read<in::TableText>("Alice");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].text, "$5 not called goes back to Alice.");
    EXPECT_EQ(t.engine.cashOf("Alice"), 1005);
    EXPECT_EQ(t.read<in::TableSeatsRefresh>("Alice").last().seats.size(), 1);
    EXPECT_FALSE(t.engine.canDeal());
  }
}

TEST(PokerEngine, ButtonAndBlindsFollowTheClientsMarkers) {
  for (const int players : {2, 3}) {
    SCOPED_TRACE(players);
    Table t = players == 2 ? Table({"Alice", "Bob"}) : Table({"Alice", "Bob", "Carol"});
    poker::SeatsInHand inHand{};
    for (int s = 1; s <= players; ++s) inHand[s] = true;
    for (int hand = 0; hand < 4; ++hand) {
      t.log.clear();
      t.engine.startHand();
      const int dealer = t.engine.dealerSeat();
      EXPECT_EQ(dealer, hand % players + 1);
      const poker::BlindMarkers m = poker::DealMarkers(dealer, inHand);
      const auto bets = t.read<in::TableBetShown>("Alice");
      ASSERT_EQ(bets.size(), 2);
      EXPECT_EQ(bets[0].action, "Little Blind");
      EXPECT_EQ(t.engine.seatOf(bets[0].nick), m.littleBlind);
      EXPECT_EQ(bets[1].action, "Big Blind");
      const int bigBlind = t.engine.seatOf(bets[1].nick);
      // Heads-up the dealer posts it and no big-blind marker shows.
      EXPECT_EQ(bigBlind, players == 2 ? dealer : m.bigBlind);
      // A member watching sees the same markers from the big blind alone.
      EXPECT_EQ(poker::BigBlindMarkers(bigBlind, inHand), m);
      // Everyone folds to the big blind.
      while (t.engine.handRunning()) t.engine.act(t.turn(), "4");
    }
  }
}

TEST(PokerEngine, BrokePlayersAskForCashAndSittersOutAreNotDealt) {
  Table t({"Alice", "Bob"});
  t.engine.setCash("Bob", 10);
  t.engine.stackDeck(cards({"As", "2c", "Ah", "7d", "Kd", "9s", "4h", "3c", "Jd"}));
  t.engine.startHand();  // Bob, little blind, all in with the call
  t.act("Bob", "2");
  EXPECT_FALSE(t.engine.handRunning()) << "nobody left to bet against: the board runs out";
  EXPECT_EQ(t.winners("Alice"), QStringList{"Bob wins $20 with Pair of Aces"});

  t.engine.setCash("Alice", 0);
  t.log.clear();
  t.engine.askCash("Bob");  // has cash: nothing
  t.engine.askCash("Alice");
  EXPECT_EQ(t.to("Alice", msg::out::TableOutOfCash), QStringList{"Fun Table" + QString(F) + "2"});
  EXPECT_EQ(t.engine.cashOf("Alice"), PokerEngine::kStartCash);

  t.engine.sitOut("Bob", true);
  EXPECT_FALSE(t.engine.canDeal());
  t.engine.sitOut("Bob", false);
  EXPECT_TRUE(t.engine.canDeal());
}

TEST(PokerEngine, LateJoinerSeesTheHandInPlay) {
  Table t({"Alice", "Bob"});
  t.engine.startHand();
  ASSERT_EQ(t.engine.join("carol", ""), PokerEngine::Join::Seated);
  ASSERT_EQ(t.engine.join("CAROL", ""), PokerEngine::Join::AlreadySeated);
  const auto opened = t.read<in::TableOpened>("carol");
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].table, "Fun Table");
  EXPECT_EQ(opened[0].description, "Friendly");
  ASSERT_EQ(opened[0].seats.size(), 3);
  EXPECT_TRUE(opened[0].seats[0].inHand);
  EXPECT_FALSE(opened[0].seats[2].inHand);
  EXPECT_EQ(opened[0].seats[2].seat, 3);
  EXPECT_EQ(opened[0].turnSeat, 2);
  EXPECT_EQ(t.read<in::TableSeatUpdate>("Alice").last().seats[0].nick, "carol");

  PokerEngine locked("Den", "", "pw", 1, [](const QString &, msg::Id, const QString &) {});
  EXPECT_EQ(locked.join("Alice", "wrong"), PokerEngine::Join::WrongPassword);
  EXPECT_EQ(locked.join("Alice", "pw"), PokerEngine::Join::Seated);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(locked.join(QString("p%1").arg(i), "pw"), PokerEngine::Join::Seated);
  EXPECT_EQ(locked.join("late", "pw"), PokerEngine::Join::Full);
}

// An all-in nobody could match goes back to its owner: the hand has one
// winner's line, not a "Side pot" won by the one who put in most.
TEST(PokerEngine, AnAllInNobodyMatchedGoesBackToItsOwner) {
  Table t({"Alice", "Bob"});
  t.engine.setCash("Bob", 200);
  t.engine.stackDeck(cards({"As", "2c", "Ah", "7d", "Kd", "9s", "4h", "3c", "Jd"}));
  t.engine.startHand();  // Alice, the dealer, has the big blind
  t.act("Bob", "2");
  t.act("Alice", "5" + QString(F) + "ALLIN");
  t.act("Bob", "2");  // all in for 200
  EXPECT_FALSE(t.engine.handRunning());
  for (const char *n : {"Alice", "Bob"}) {
    EXPECT_EQ(t.winners(n), QStringList{"Bob wins $400 with Pair of Aces"}) << n;
    const auto lines = t.read<in::TableText>(n);
    ASSERT_EQ(lines.size(), 1) << n;
    EXPECT_EQ(lines[0].nick, PokerEngine::kDealer);
    EXPECT_EQ(lines[0].text, "$800 not called goes back to Alice.");
  }
  EXPECT_EQ(t.read<in::TablePot>("Alice").last().pot, 400);
  EXPECT_EQ(t.engine.cashOf("Alice"), 800);
  EXPECT_EQ(t.engine.cashOf("Bob"), 400);
}

// The raise menu offers fractions of the stack worth at least 1, so every
// bet or raise from 1 up is taken, whatever went before in the round.
TEST(PokerEngine, EveryAmountTheRaiseMenuOffersIsTaken) {
  Table t({"Alice", "Bob", "Carol"});
  t.engine.stackDeck(cards({"2c", "3d", "4h", "5c", "6d", "7h", "Ts", "Js", "Qs", "Ks", "As"}));
  t.engine.startHand();  // dealer Alice, first to act with 10 to call
  const struct {
    const char *who;
    int item;             // of the menu's six, the quarter first; -1 a call
    const char *caption;  // of that item
    const char *said;
    double bet;  // in front of the seat afterwards
  } steps[] = {
      {"Alice", 5, "Raise: ($1)", "Raise", 11},  // 1 more than the big blind
      {"Bob", 5, "Raise: ($1)", "Raise", 12},
      {"Carol", 4, "Raise: ($9)", "Raise", 21},
      {"Alice", 0, "Raise: ($244)", "Raise", 265},
      {"Bob", -1, "", "Call", 265},
      {"Carol", -1, "", "Call", 265},
      // After the flop: a bet of 1, then raises of 1.
      {"Bob", 5, "Bet: ($1)", "Bet", 1},
      {"Carol", 5, "Raise: ($1)", "Raise", 2},
      {"Alice", 5, "Raise: ($1)", "Raise", 3},
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(std::string(step.who) + " " + step.said + " " + std::to_string(step.bet));
    ASSERT_EQ(t.turn(), step.who);
    const double toCall = t.read<in::TableTurn>(step.who).last().amount;
    const auto cash = static_cast<qint64>(t.engine.cashOf(step.who));
    t.log.clear();
    if (step.item < 0) {
      t.engine.act(step.who, "2");
    } else {
      const poker::RaiseItem item = poker::PanelFor(toCall, cash).raise[static_cast<std::size_t>(step.item)];
      ASSERT_TRUE(item.visible);
      EXPECT_EQ(item.caption, step.caption);
      t.engine.act(step.who, cp1252::toText(poker::RaiseMessage(toCall, item).payload));
    }
    const auto bets = t.read<in::TableBetShown>("Alice");
    ASSERT_EQ(bets.size(), 1);
    EXPECT_EQ(bets[0].nick, step.who);
    EXPECT_EQ(bets[0].action, step.said);
    EXPECT_EQ(bets[0].amount, step.bet);
    EXPECT_TRUE(t.read<in::TableText>(step.who).isEmpty()) << "no word from the dealer";
    EXPECT_NE(t.turn(), step.who);
  }
  EXPECT_EQ(t.engine.cashOf("Alice"), 1000 - 265 - 3);
}
