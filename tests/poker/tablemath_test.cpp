/*
 * Checks the calculations behind a poker table as tables of inputs and expected results: money
 * captions, chip piles, action sounds, the raise menu, turn decisions and the dealer and blind
 * markers. The functions are called directly with plain values, without a window or a connection.
 * Several results feed the next step, as when a turn panel's raise items become the messages sent
 * to the server.
 */
#include "connection/outpoker.h"
#include "poker/blinds.h"
#include "poker/cashformat.h"
#include "poker/chips.h"
#include "poker/turnoptions.h"

#include <gtest/gtest.h>

using namespace poker;

namespace {

// The seat number is itself the index, with no shift by one, so seat 8 needs an element 8.
SeatsInHand seats(std::initializer_list<int> in) {
  SeatsInHand s{};
  for (int seat : in) s[seat] = true;
  return s;
}

}  // namespace

// Cash is grouped by the locale given, with the minus sign after the dollar sign and a fraction
// cut off. The pot takes no locale and is not grouped.
TEST(TableMath, CashAndPotCaptions) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const struct {
    double cash;
    const char *english, *german;
  } rows[] = {{1234567, "Cash: $1,234,567", "Cash: $1.234.567"},
              {0, "Cash: $0", "Cash: $0"},
              {999, "Cash: $999", "Cash: $999"},
              {-1500, "Cash: $-1,500", "Cash: $-1.500"},
              {12.5, "Cash: $12", "Cash: $12"}};
  for (const auto &r : rows) {
    EXPECT_EQ(CashCaption(r.cash, english), QString::fromLatin1(r.english)) << r.cash;
    EXPECT_EQ(CashCaption(r.cash, german), QString::fromLatin1(r.german)) << r.cash;
    // Reading back needs the locale that wrote the caption, since the grouping sign differs. The
    // row with a fraction is left out because its caption has already lost the half.
    if (r.cash == std::floor(r.cash)) {
      EXPECT_EQ(CashFromCaption(CashCaption(r.cash, english), english), qint64(r.cash)) << "read back";
      EXPECT_EQ(CashFromCaption(CashCaption(r.cash, german), german), qint64(r.cash)) << "read back";
    }
  }
  EXPECT_EQ(PotCaption(1000), "Pot Size: $1000");
  EXPECT_EQ(PotCaption(0), "Pot Size: $0");
  // A caption without a number gives no value, which keeps it apart from a real balance of 0.
  EXPECT_EQ(CashFromCaption("Cash: $lots", english), std::nullopt);
  EXPECT_EQ(CashFromCaption("Cash: $", english), std::nullopt);
}

// The counts are for chips of 100, 25, 10, 5 and 1, largest first: 1234 is 12 x 100 + 1 x 25 + 1 x
// 5 + 4 x 1. Negative amounts give no chips.
TEST(TableMath, ChipBreakdownAndPiles) {
  const struct {
    double amount;
    ChipCounts counts;
  } rows[] = {
      {1234, {{12, 1, 0, 1, 4}}},
      {99, {{0, 3, 2, 0, 4}}},
      {0, {}},
      {12345678, {{23456, 3, 0, 0, 3}}},  // only the part below 10,000,000
      {2.5, {{0, 0, 0, 0, 2}}},           // a half goes to the even neighbour
      {3.5, {{0, 0, 0, 0, 4}}},
      {-40, {}},
      {5e9, {}},
  };
  for (const auto &r : rows) EXPECT_EQ(ChipBreakdown(r.amount), r.counts) << r.amount;

  using Piles = QList<QList<int>>;
  // Eight is the most chips of one value in a pile. The 18 chips of 1234 therefore fill the first
  // pile with eight hundreds, the 25 and the 5, and leave four hundreds and four ones for the
  // second.
  const QList<int> eightBlack(8, 100);
  // 1234: three slots; the first full at ten, the second the rest.
  EXPECT_EQ(BetPiles(1234), (Piles{eightBlack + QList<int>{25, 5}, {100, 100, 100, 100, 1, 1, 1, 1}}));
  // 5000 and more: five piles of eight hundreds.
  EXPECT_EQ(BetPiles(5000), Piles(5, eightBlack));
  EXPECT_EQ(BetPiles(12345678), Piles(5, eightBlack));
  EXPECT_EQ(BetPiles(0), Piles{});
  // The pot: one pile for ten chips, at most eight of one value in it.
  EXPECT_EQ(PotPiles(1000), Piles{eightBlack});
  EXPECT_EQ(PotPiles(1234).size(), 2);
  // The pot has one slot for each ten chips begun, from one up to ten. A bet has one slot more
  // than that, from two up to five: 21 chips give three pot slots and four bet slots.
  const struct {
    int chips, bet, pot;
  } slots[] = {{0, 2, 1},  {10, 2, 1}, {11, 3, 2},  {20, 3, 2},   {21, 4, 3},
               {30, 4, 3}, {31, 5, 4}, {95, 5, 10}, {100, 5, 10}, {101, 5, 10}};
  for (const auto &s : slots) {
    EXPECT_EQ(BetPileSlots(s.chips), s.bet) << s.chips;
    EXPECT_EQ(PotPileSlots(s.chips), s.pot) << s.chips;
  }
  EXPECT_EQ(ChipBase(1), 11);
  EXPECT_EQ(ChipBase(8), 46);
}

// The words are found in any letter case and inside longer ones, as in "calls" and "Folded". Bet
// and raise come before call, so "RAISE and call" gives 10. The big blind test, in contrast, minds
// the letter case.
TEST(TableMath, ActionSounds) {
  const struct {
    const char *text;
    std::optional<int> sound;
  } rows[] = {{"Bet", 10},  {"RAISE and call", 10}, {"Check", 11}, {"calls", 11},    {"Folded", 12},
              {"fOLD", 12}, {"All In", {}},         {"", {}},      {"Big Blind", {}}};
  for (const auto &r : rows) EXPECT_EQ(ActionSound(QString::fromLatin1(r.text)), r.sound) << r.text;
  EXPECT_TRUE(IsBigBlindAction("Big Blind"));
  EXPECT_FALSE(IsBigBlindAction("big blind"));
  EXPECT_FALSE(IsBigBlindAction(" Big"));
}

// The shares are taken from what is left after the call, as 1/4, 1/8, 1/16, 1/32, 1/100 and 1/500,
// rounded down. With 100 to call and 1000 in cash, 900 is left: 225, 112, 56, 28, 9 and 1. If the
// cash does not exceed the call, the first button becomes the all-in one and the call is hidden.
// The tag is cash less call and can be negative, while the caption shows the whole cash.
TEST(TableMath, RaiseMenuOffersFractionsOfTheStack) {
  const struct {
    double toCall;
    qint64 cash;
    const char *command1;
    bool call, check, sendNow;
    std::array<qint64, 6> items;  // 0: hidden
    qint64 allInTag;
    const char *allIn;
  } rows[] = {
      {0, 1000, "Bet", false, true, false, {250, 125, 62, 31, 10, 2}, 1000, "All In: ($1000)"},
      {100, 1000, "Raise", true, false, false, {225, 112, 56, 28, 9, 1}, 900, "All In: ($1000)"},
      {100, 130, "Raise", true, false, false, {7, 3, 1, 0, 0, 0}, 30, "All In: ($130)"},
      {100, 100, "All In ($100)", false, false, false, {}, 0, "All In: ($100)"},
      {100, 50, "All In ($50)", false, false, false, {}, -50, "All In: ($50)"},
      {100, 0, "All In ($0)", false, false, true, {}, -100, "All In: ($0)"},
      {0, 0, "Bet", false, true, false, {}, 0, "All In: ($0)"},
      // Exact shares where a float fraction could fall short.
      {0, 300, "Bet", false, true, false, {75, 37, 18, 9, 3, 0}, 300, "All In: ($300)"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << r.toCall << " to call, cash " << r.cash);
    const TurnPanel p = PanelFor(r.toCall, r.cash);
    EXPECT_EQ(p.command1Caption, QString::fromLatin1(r.command1));
    EXPECT_EQ(p.callVisible, r.call);
    EXPECT_EQ(p.checkVisible, r.check);
    EXPECT_TRUE(p.foldVisible);
    EXPECT_EQ(p.sendAllInNow, r.sendNow);
    for (int i = 0; i < 6; ++i) {
      // A share rounded down to zero is hidden, so its amount is compared only when the item
      // shows.
      EXPECT_EQ(p.raise[i].visible, r.items[i] > 0) << i;
      if (r.items[i] > 0) {
        EXPECT_EQ(p.raise[i].amount, r.items[i]) << i;
      }
    }
    EXPECT_EQ(p.allInTag, r.allInTag);
    EXPECT_EQ(p.allInCaption, QString::fromLatin1(r.allIn));
  }
  const TurnPanel bet = PanelFor(0, 1000);
  EXPECT_EQ(bet.raise[0].caption, "Bet: ($250)");
  // The message carries the call plus the raise: 0 + 250 here, and 100 + 225 = 325 and 100 + 1 =
  // 101 below.
  EXPECT_EQ(RaiseMessage(bet.toCall, bet.raise[0]), out::TableAct(out::PokerAction::BetOrRaise, 250));
  const TurnPanel raise = PanelFor(100, 1000);
  EXPECT_EQ(raise.callCaption, "Call ($100)");
  EXPECT_EQ(raise.raise[0].caption, "Raise: ($225)");
  EXPECT_EQ(RaiseMessage(raise.toCall, raise.raise[0]).payload,
            "1\x01"
            "325");
  EXPECT_EQ(RaiseMessage(raise.toCall, raise.raise[5]).payload,
            "1\x01"
            "101");
  EXPECT_EQ(AllInMessage().payload,
            "5\x01"
            "ALLIN");
  EXPECT_TRUE(IsAllInCaption(PanelFor(100, 50).command1Caption));
  EXPECT_FALSE(IsAllInCaption(PanelFor(100, 500).command1Caption));
}

// A seat of -1 is valid and means no seat is marked, whereas 0, -2 and 9 are refused outright. The
// panel shows only when the seat is the member's own and the flag is set; the flag alone does
// nothing for another seat.
TEST(TableMath, TurnAnnouncementsAreRangeChecked) {
  const struct {
    int seat, flag, own;
    std::optional<TurnDecision> want;
  } rows[] = {
      {3, 1, 3, TurnDecision{3, true, true}},
      {3, 0, 3, TurnDecision{3, true, false}},
      {5, 1, 3, TurnDecision{5, false, false}},
      {-1, 1, 3, TurnDecision{0, false, false}},
      {8, 1, 0, TurnDecision{0, false, false}},  // not seated: markers only cleared
      {9, 1, 3, std::nullopt},
      {0, 1, 3, std::nullopt},
      {-2, 1, 3, std::nullopt},
  };
  for (const auto &r : rows) {
    const auto d = DecideTurn(r.seat, r.flag, r.own);
    // Both must agree on having a value before either is read; refused rows end at the check
    // below.
    ASSERT_EQ(d.has_value(), r.want.has_value()) << r.seat;
    if (!d) continue;
    EXPECT_EQ(d->markedSeat, r.want->markedSeat) << r.seat;
    EXPECT_EQ(d->ownTurn, r.want->ownTurn) << r.seat;
    EXPECT_EQ(d->showPanel, r.want->showPanel) << r.seat;
  }
  EXPECT_EQ(seatFromWire(8), 8);
  EXPECT_EQ(seatFromWire(9), std::nullopt);
  EXPECT_EQ(seatFromWire(0), std::nullopt);
  EXPECT_EQ(cardFromWire(52), 52);
  EXPECT_EQ(cardFromWire(53), std::nullopt);
  EXPECT_EQ(cardFromWire(-1), std::nullopt);
}

// The markers are dealer, small blind and big blind, with 0 for none. The blinds are the next
// seats in the hand after the dealer, going round: dealer 5 among 1, 2, 5 and 8 gives 8 and then
// 1. An empty hand leaves only the dealer marked.
TEST(TableMath, MarkersAtTheDeal) {
  const struct {
    int dealer;
    SeatsInHand inHand;
    BlindMarkers want;
  } rows[] = {
      {8, seats({1, 3, 8}), {8, 1, 3}},     // wraps from 8 to 1
      {2, seats({2, 6}), {2, 6, 0}},        // heads-up: no big blind
      {6, seats({2, 6}), {6, 2, 0}},        // heads-up across seat 8
      {1, seats({1, 3, 4, 7}), {1, 3, 4}},  // the seat after the dealer out of the hand
      {5, seats({1, 2, 5, 8}), {5, 8, 1}}, {4, seats({}), {4, 0, 0}},
      {9, seats({1, 2, 3}), {}},  // refused: no such seat
  };
  for (const auto &r : rows) EXPECT_EQ(DealMarkers(r.dealer, r.inHand), r.want) << r.dealer;
  // The round starts after the given seat and ends with that seat itself.
  EXPECT_EQ(SeatsFrom(8, seats({1, 3, 8})), (QList<int>{1, 3, 8}));
  EXPECT_EQ(PlayerCount(seats({1, 3, 8})), 3);
}

// Works backwards from the big blind: among 1, 3 and 8, a big blind at 3 puts the small blind at 1
// and the dealer at 8, the same markers the deal gives for dealer 8. With two players the given
// seat becomes the dealer and no big blind is marked, and seat 0 gives no markers.
TEST(TableMath, MarkersFromTheBigBlindForAWatchingMember) {
  const struct {
    int bigBlind;
    SeatsInHand inHand;
    BlindMarkers want;
  } rows[] = {
      {3, seats({1, 3, 8}), {8, 1, 3}},
      {1, seats({1, 5, 7}), {5, 7, 1}},  // wraps from 1 to 8
      {5, seats({1, 4, 5}), {1, 4, 5}},
      {6, seats({2, 6}), {6, 2, 0}},  // heads-up: the big blind holds the button
      {2, seats({2, 6}), {2, 6, 0}},
      {0, seats({2, 6}), {}},
  };
  for (const auto &r : rows) EXPECT_EQ(BigBlindMarkers(r.bigBlind, r.inHand), r.want) << r.bigBlind;
}
