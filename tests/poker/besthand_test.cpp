/*
 * Checks the hand evaluator in three ways: against texts written by hand, against a second
 * evaluator that scores by brute force, and against the number of hands in each category. Cards
 * are the numbers 1 to 52, thirteen to a suit from the ace up, in the order spades, clubs,
 * diamonds, hearts. The second evaluator scores one five-card hand at a time and takes the best
 * subset of a larger one. It is itself held to the handwritten texts, so the long comparisons rest
 * on something already tested.
 */
#include "poker/besthand.h"
#include "poker/cards.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

using namespace poker;

namespace {

// An evaluator of its own for checking: every five-card subset is scored by
// the ordinary poker ranking, the best one wins, and its text is written
// from that five-card hand alone.
namespace oracle {

// Indexed by rank with the ace at 14, so entries 0 and 1 are only padding.
const char *const kPlural[] = {"",       "",      "Twos", "Threes", "Fours",  "Fives", "Sixes", "Sevens",
                               "Eights", "Nines", "Tens", "Jacks",  "Queens", "Kings", "Aces"};
const char *const kSingular[] = {"",      "",     "Two", "Three", "Four",  "Five", "Six", "Seven",
                                 "Eight", "Nine", "Ten", "Jack",  "Queen", "King", "Ace"};
const char *const kSuits[] = {"Spades", "Clubs", "Diamonds", "Hearts"};

// The ace counts high: card 14, the ace of clubs, gives 13 % 13 + 1 = 1 and so 14. The king of
// clubs, card 26, gives 13.
int value(int card) {
  const int r = (card - 1) % 13 + 1;
  return r == 1 ? 14 : r;
}
// An index into kSuits: card 40 gives 39 / 13 = 3, hearts.
int suit(int card) {
  return (card - 1) / 13;
}

// Category 0 high card .. 8 straight flush, then the ranks that break ties.
struct Score {
  // Below every real category, so the first hand scored replaces an empty score.
  int category = -1;
  // Entries a category does not use stay 0. They never decide a comparison between hands of one
  // category, because those fill the same number of entries.
  std::array<int, 5> ranks{};
  int topCard = 0;  // the highest card, for the high-card text
  // The top card is left out, since suits do not break ties. In best, a tie keeps the earlier
  // hand. That cannot change the suit named for a high card, because the ranks there all differ
  // and equal ranks mean the same cards.
  auto operator<=>(const Score &o) const {
    if (auto c = category <=> o.category; c != 0) return c;
    return ranks <=> o.ranks;
  }
};

// Takes five different cards in any order. The flush test reads the hand itself, while the sorted
// ranks serve the straight and the groups.
Score scoreFive(const std::array<int, 5> &hand) {
  std::array<int, 5> v;
  for (int i = 0; i < 5; ++i) v[i] = value(hand[i]);
  std::sort(v.begin(), v.end(), std::greater<>());
  bool flush = true;
  for (int i = 1; i < 5; ++i) flush = flush && suit(hand[i]) == suit(hand[0]);
  // Equal ranks are neighbours once sorted, so looking at adjacent pairs is enough.
  const bool distinct = std::adjacent_find(v.begin(), v.end()) == v.end();
  int straightTop = 0;
  // Five different ranks spanning 4 must be a run: 9 8 7 6 5 gives 9 - 5 = 4. Without the distinct
  // test 9 9 7 6 5 would pass too.
  if (distinct && v[0] - v[4] == 4) straightTop = v[0];
  // The ace may also stand low. Sorted, that hand is 14 5 4 3 2, and with all ranks different the
  // 5 and the 2 force the 4 and 3 between them. It counts as five high, the lowest straight.
  if (distinct && v[0] == 14 && v[1] == 5 && v[4] == 2) straightTop = 5;

  // Groups ordered by size, then rank.
  std::vector<std::pair<int, int>> groups;  // (count, rank)
  // Each pass takes one run of equal ranks and jumps past it: 13 13 13 5 5 becomes (3, 13) and (2,
  // 5).
  for (int i = 0; i < 5;) {
    int j = i;
    while (j < 5 && v[j] == v[i]) ++j;
    groups.push_back({j - i, v[i]});
    i = j;
  }
  // Size goes before rank, so three fives and two kings give (3, 5), (2, 13) and are named for the
  // fives.
  std::sort(groups.begin(), groups.end(), std::greater<>());
  Score s;
  s.topCard = *std::max_element(hand.begin(), hand.end(), [](int a, int b) { return value(a) < value(b); });
  // Stores the ranks in group order, which puts the made hand before its kickers. A pair of nines
  // with jack, five and two gives 9 11 5 2 0.
  auto byGroups = [&](int category) {
    s.category = category;
    for (std::size_t i = 0; i < groups.size(); ++i) s.ranks[i] = groups[i].second;
  };
  // The tests run from the strongest category down and the first match wins, so the order matters:
  // a straight flush would also pass as a flush or a straight. Reading the second group is in
  // range because a rank has only four cards, so five cards form at least two groups.
  if (straightTop && flush) {
    s.category = 8;
    // The top rank alone settles a straight, and using it instead of the sorted ranks keeps the
    // low ace from counting as 14.
    s.ranks[0] = straightTop;
  } else if (groups[0].first == 4) {
    byGroups(7);
  } else if (groups[0].first == 3 && groups[1].first == 2) {
    byGroups(6);
  } else if (flush) {
    s.category = 5;
    // All five ranks count here, since two flushes may differ only in the last card.
    s.ranks = v;
  } else if (straightTop) {
    s.category = 4;
    s.ranks[0] = straightTop;
  } else if (groups[0].first == 3) {
    byGroups(3);
  } else if (groups[0].first == 2 && groups[1].first == 2) {
    byGroups(2);
  } else if (groups[0].first == 2) {
    byGroups(1);
  } else {
    s.category = 0;
    s.ranks = v;
  }
  return s;
}

// Tries every choice of five cards, 6 for a six-card hand and 21 for seven. With fewer than five
// cards no loop reaches the scoring and the category stays -1, which the callers avoid by passing
// at least five.
Score best(const std::vector<int> &cards) {
  Score top;
  const int n = static_cast<int>(cards.size());
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      for (int c = b + 1; c < n; ++c)
        for (int d = c + 1; d < n; ++d)
          for (int e = d + 1; e < n; ++e)
            top = std::max(top, scoreFive({cards[a], cards[b], cards[c], cards[d], cards[e]}));
  return top;
}

// Kickers are not named, so hands that differ only in them share one text.
QString text(const Score &s) {
  auto P = [](int r) { return QString::fromLatin1(kPlural[r]); };
  auto S = [](int r) { return QString::fromLatin1(kSingular[r]); };
  const auto &r = s.ranks;
  switch (s.category) {
    case 8:
      return r[0] == 14 ? QStringLiteral("Royal Flush!") : "Straight Flush " + S(r[0]) + " High";
    case 7:
      return "Four of a kind - " + P(r[0]);
    case 6:
      return "FullHouse - " + P(r[0]) + " Full of " + P(r[1]);
    case 5:
      return "Flush - " + S(r[0]) + " High";
    case 4:
      return "Straight " + S(r[0]) + " High";
    case 3:
      return "3 of a kind - " + P(r[0]);
    case 2:
      return "2 Pairs - " + P(r[0]) + " and " + P(r[1]);
    case 1:
      return "Pair of " + P(r[0]);
    default:
      // The only text with a suit, and the only use of the top card.
      return "High Card - " + S(r[0]) + " of " + QString::fromLatin1(kSuits[suit(s.topCard)]);
  }
}

// The category as the description names it, a straight flush to the ace
// counted as a royal flush.
HandCategory category(const Score &s) {
  // The order must match the category numbers of scoreFive, as the number is the index.
  static constexpr HandCategory kByScore[] = {
      HandCategory::HighCard,     HandCategory::Pair,        HandCategory::TwoPairs,
      HandCategory::ThreeOfAKind, HandCategory::Straight,    HandCategory::Flush,
      HandCategory::FullHouse,    HandCategory::FourOfAKind, HandCategory::StraightFlush};
  // Tested before the table, which has one entry for category 8.
  if (s.category == 8 && s.ranks[0] == 14) return HandCategory::RoyalFlush;
  return kByScore[s.category];
}

}  // namespace oracle

// Cards by name: rank letter and suit letter, "As" ace of spades, "Th" ten
// of hearts.
int card(const char *name) {
  // The position in each string is the number, so the suits must stand in the deck's order. "Th"
  // gives 3 * 13 + 9 + 1 = 49. A letter in neither string gives position -1 and a wrong card, not
  // an error.
  const QString ranks = QStringLiteral("A23456789TJQK");
  const QString suits = QStringLiteral("scdh");
  return suits.indexOf(QLatin1Char(name[1])) * 13 + ranks.indexOf(QLatin1Char(name[0])) + 1;
}
QList<int> cards(std::initializer_list<const char *> names) {
  QList<int> out;
  for (const char *n : names) out.append(card(n));
  return out;
}

}  // namespace

TEST(BestHand, DescribesTheHandsAsTheLabelShowsThem) {
  const struct {
    std::initializer_list<const char *> hand;
    const char *text;
  } rows[] = {
      {{"As", "Kh"}, "High Card - Ace of Spades"},
      {{"Ks", "Kc"}, "Pair of Kings"},
      {{"2s", "3c"}, "High Card - Three of Clubs"},
      {{"Ad", "2s", "3c", "4h", "5d"}, "Straight Five High"},
      {{"Td", "Js", "Qc", "Kh", "Ad"}, "Straight Ace High"},
      {{"Jd", "Qs", "Kc", "Ah", "2d"}, "High Card - Ace of Hearts"},
      {{"9d", "Ts", "Jc", "Qh", "Kd", "Ac"}, "Straight Ace High"},
      {{"Ah", "Th", "Jh", "Qh", "Kh", "2c", "3d"}, "Royal Flush!"},
      {{"As", "Ts", "Js", "Qs", "Ks"}, "Royal Flush!"},
      {{"5c", "6c", "7c", "8c", "9c"}, "Straight Flush Nine High"},
      {{"Ad", "2d", "3d", "4d", "5d"}, "Straight Flush Five High"},
      {{"5c", "6c", "7c", "8c", "9c", "7h"}, "Straight Flush Nine High"},
      // A straight elsewhere and a flush: the straight flush is the run in
      // the flush suit, not the best run.
      {{"9h", "Th", "Jh", "Qh", "Kh", "Ac", "2c"}, "Straight Flush King High"},
      {{"2h", "5h", "8h", "Jh", "Kh", "3c"}, "Flush - King High"},
      {{"2h", "5h", "8h", "Jh", "Ah", "Ac", "Ad"}, "Flush - Ace High"},
      {{"Qs", "Qc", "Qd", "Qh", "2s"}, "Four of a kind - Queens"},
      {{"As", "Ac", "Ad", "Ah", "Ks", "Kc", "Kd"}, "Four of a kind - Aces"},
      {{"Ks", "Kc", "Kd", "5s", "5h"}, "FullHouse - Kings Full of Fives"},
      {{"5s", "5c", "5d", "Ks", "Kh"}, "FullHouse - Fives Full of Kings"},
      {{"As", "Ac", "Ad", "Ks", "Kh"}, "FullHouse - Aces Full of Kings"},
      {{"As", "Ac", "Ad", "Ks", "Kh", "Kd"}, "FullHouse - Aces Full of Kings"},
      {{"2s", "2c", "2d", "3s", "3h", "3d", "9c"}, "FullHouse - Threes Full of Twos"},
      {{"5s", "5c", "5d", "Ks", "Kh", "Qs", "Qh"}, "FullHouse - Fives Full of Kings"},
      {{"5s", "5c", "5d", "As", "Ah", "2s", "2h"}, "FullHouse - Fives Full of Aces"},
      {{"7s", "7c", "7d", "2h", "9c"}, "3 of a kind - Sevens"},
      {{"As", "Ac", "Ks", "Kc", "2s", "2c"}, "2 Pairs - Aces and Kings"},
      {{"3s", "3c", "Ks", "Kc", "Qd"}, "2 Pairs - Kings and Threes"},
      {{"9s", "9c", "2d", "5h", "Jc"}, "Pair of Nines"},
      // A straight beats trips and two pairs made of the same cards.
      {{"4s", "5c", "6d", "7h", "8c", "8d", "8h"}, "Straight Eight High"},
  };
  for (const auto &r : rows) {
    const QList<int> hand = cards(r.hand);
    EXPECT_EQ(BestHand(hand), QString::fromLatin1(r.text)) << r.text;
    const std::vector<int> v(hand.begin(), hand.end());
    // The second evaluator needs five cards, so the shorter hands are checked against the written
    // text only.
    if (v.size() >= 5) {
      EXPECT_EQ(oracle::text(oracle::best(v)), QString::fromLatin1(r.text)) << "oracle";
    }
  }
}

TEST(BestHand, NothingForCardsThatAreNotOneDecksHand) {
  // In turn: no cards, numbers just outside the deck at both ends, a negative number, the same
  // card twice, and one card more than the seven allowed.
  const QList<int> rows[] = {{}, {0, 5}, {1, 53}, {-1, 14}, {7, 7}, {1, 2, 3, 4, 5, 6, 7, 8}};
  for (const QList<int> &hand : rows) {
    EXPECT_EQ(RankHand(hand).category, HandCategory::None) << hand.size();
    EXPECT_EQ(BestHand(hand), QString());
  }
}

TEST(BestHand, StageChoosesTheCardsAndOutOfTheHandShowsNothing) {
  // The two own cards come first, then the board in the order it is dealt. Stage 1 uses 2 cards,
  // stage 2 uses 5, stage 3 uses 6 and stage 4 uses 7.
  const QList<int> slots = cards({"Ks", "Kc", "Kd", "2h", "2c", "9s", "Ah"});
  const struct {
    int stage;
    const char *text;
  } rows[] = {{0, ""},
              {1, "Pair of Kings"},
              {2, "FullHouse - Kings Full of Twos"},
              {3, "FullHouse - Kings Full of Twos"},
              {4, "FullHouse - Kings Full of Twos"},
              {5, ""}};
  for (const auto &r : rows)
    EXPECT_EQ(BestHand(true, r.stage, slots), QString::fromLatin1(r.text)) << r.stage;
  // The same cards at the same stage, but with the first argument false, give no text.
  EXPECT_EQ(BestHand(false, 4, slots), QString());
  // Stage 4 needs seven cards. Five would already make a full house, yet a short list gives
  // nothing instead of a partial answer.
  EXPECT_EQ(BestHand(true, 4, slots.first(5)), QString()) << "the river not there yet";
}

TEST(BestHand, CardHelpers) {
  // The first and last card of each suit catch a boundary shifted by one. The last two rows fix
  // the results for numbers outside the deck: 0 reads as a king without a suit, and 60 as an eight
  // of hearts.
  const struct {
    int n, rank;
    const char *suit;
  } cardRows[] = {{1, 1, "Spades"},    {13, 13, "Spades"},   {14, 1, "Clubs"},  {26, 13, "Clubs"},
                  {27, 1, "Diamonds"}, {39, 13, "Diamonds"}, {40, 1, "Hearts"}, {52, 13, "Hearts"},
                  {0, 13, ""},         {60, 8, "Hearts"}};
  for (const auto &r : cardRows) {
    EXPECT_EQ(ShortCardNum(r.n), r.rank) << r.n;
    EXPECT_EQ(SuitofCard(r.n), QString::fromLatin1(r.suit)) << r.n;
  }
  // The ace answers to both 1 and 14, while 0 and 15 have no name.
  const struct {
    int n;
    const char *plural, *singular;
  } nameRows[] = {{1, "Aces", "Ace"},  {14, "Aces", "Ace"},   {2, "Twos", "Two"}, {6, "Sixes", "Six"},
                  {10, "Tens", "Ten"}, {13, "Kings", "King"}, {0, "", ""},        {15, "", ""}};
  for (const auto &r : nameRows) {
    EXPECT_EQ(CardDesc(r.n), QString::fromLatin1(r.plural)) << r.n;
    EXPECT_EQ(CardDesc1(r.n), QString::fromLatin1(r.singular)) << r.n;
  }
  // Only the ace moves, from 1 to 14, and the king stays at 13.
  EXPECT_EQ(FixNum(1), 14);
  EXPECT_EQ(FixNum(13), 13);
}

// Every five-card hand of the deck against the brute-force evaluator.
TEST(BestHand, EveryFiveCardHandMatchesTheBruteForceEvaluator) {
  std::map<HandCategory, int> seen;
  int mismatches = 0;
  std::array<int, 5> h;
  // Each card number is higher than the one before, so every hand comes up once and in one order,
  // 2,598,960 in all. The upper bounds leave room for the cards still to follow.
  for (h[0] = 1; h[0] <= 48; ++h[0])
    for (h[1] = h[0] + 1; h[1] <= 49; ++h[1])
      for (h[2] = h[1] + 1; h[2] <= 50; ++h[2])
        for (h[3] = h[2] + 1; h[3] <= 51; ++h[3])
          for (h[4] = h[3] + 1; h[4] <= 52; ++h[4]) {
            const HandRank mine = RankHand(h);
            const oracle::Score want = oracle::scoreFive(h);
            ++seen[mine.category];
            // Category and text are compared separately, as they come from different functions on
            // both sides.
            if (mine.category != oracle::category(want) || DescribeHand(mine) != oracle::text(want)) {
              // Every mismatch is counted but only the first five are printed, so one broken rule
              // does not flood the output.
              if (++mismatches <= 5)
                ADD_FAILURE() << h[0] << ' ' << h[1] << ' ' << h[2] << ' ' << h[3] << ' ' << h[4] << ": "
                              << DescribeHand(mine).toStdString() << " / "
                              << oracle::text(want).toStdString();
            }
          }
  EXPECT_EQ(mismatches, 0);
  // The known five-card counts.
  EXPECT_EQ(seen[HandCategory::RoyalFlush], 4);
  // Ten possible top cards in four suits make 40, less the 4 royal flushes.
  EXPECT_EQ(seen[HandCategory::StraightFlush], 36);
  EXPECT_EQ(seen[HandCategory::FourOfAKind], 624);
  EXPECT_EQ(seen[HandCategory::FullHouse], 3744);
  // 1287 choices of five ranks in four suits make 5148, less the 40 straight and royal flushes.
  EXPECT_EQ(seen[HandCategory::Flush], 5108);
  // Ten runs with four suits for each card make 10240, less the same 40.
  EXPECT_EQ(seen[HandCategory::Straight], 10200);
  EXPECT_EQ(seen[HandCategory::ThreeOfAKind], 54912);
  EXPECT_EQ(seen[HandCategory::TwoPairs], 123552);
  EXPECT_EQ(seen[HandCategory::Pair], 1098240);
  EXPECT_EQ(seen[HandCategory::HighCard], 1302540);
}

// Six- and seven-card hands drawn at random (a fixed seed) against the best
// of their five-card subsets.
TEST(BestHand, RandomSixAndSevenCardHandsMatchTheBestFiveCardSubset) {
  QRandomGenerator rng(20240611);
  int mismatches = 0;
  for (int i = 0; i < 300000; ++i) {
    std::array<int, 52> deck;
    for (int c = 0; c < 52; ++c) deck[c] = c + 1;
    // Even rounds draw six cards and odd rounds seven, 150000 of each.
    const int n = i % 2 ? 7 : 6;
    // A shuffle stopped after n cards: place k takes a card from places k to 51, so no card is
    // drawn twice. The bound is exclusive, which keeps the index at 51 or below.
    for (int k = 0; k < n; ++k) std::swap(deck[k], deck[k + rng.bounded(52 - k)]);
    const std::vector<int> hand(deck.begin(), deck.begin() + n);
    const QString mine = BestHand(std::span<const int>(hand));
    const QString want = oracle::text(oracle::best(hand));
    // The count rises only on a mismatch, because the right side of && is skipped when the texts
    // agree.
    if (mine != want && ++mismatches <= 5) ADD_FAILURE() << mine.toStdString() << " / " << want.toStdString();
  }
  EXPECT_EQ(mismatches, 0);
}

// All 133,784,560 seven-card hands, counted by category. Long, so skipped
// by default; run it with
//   build/bin/poker_besthand_test --gtest_also_run_disabled_tests --gtest_filter='*EverySevenCardHand*'
TEST(BestHand, DISABLED_EverySevenCardHandFallsInTheKnownCounts) {
  std::map<HandCategory, qint64> seen;
  std::array<int, 7> h;
  // Ascending as in the five-card test, with the first card ending at 46 to leave six above it.
  for (h[0] = 1; h[0] <= 46; ++h[0])
    for (h[1] = h[0] + 1; h[1] <= 47; ++h[1])
      for (h[2] = h[1] + 1; h[2] <= 48; ++h[2])
        for (h[3] = h[2] + 1; h[3] <= 49; ++h[3])
          for (h[4] = h[3] + 1; h[4] <= 50; ++h[4])
            for (h[5] = h[4] + 1; h[5] <= 51; ++h[5])
              for (h[6] = h[5] + 1; h[6] <= 52; ++h[6]) ++seen[RankHand(h).category];
  // Four royal flushes, each with any 2 of the other 47 cards: 4 * 1081.
  EXPECT_EQ(seen[HandCategory::RoyalFlush], 4324);
  EXPECT_EQ(seen[HandCategory::StraightFlush], 37260);
  EXPECT_EQ(seen[HandCategory::FourOfAKind], 224848);
  EXPECT_EQ(seen[HandCategory::FullHouse], 3473184);
  EXPECT_EQ(seen[HandCategory::Flush], 4047644);
  EXPECT_EQ(seen[HandCategory::Straight], 6180020);
  EXPECT_EQ(seen[HandCategory::ThreeOfAKind], 6461620);
  EXPECT_EQ(seen[HandCategory::TwoPairs], 31433400);
  EXPECT_EQ(seen[HandCategory::Pair], 58627800);
  // With seven cards a bare high card is rarer than a pair, the reverse of the five-card counts.
  EXPECT_EQ(seen[HandCategory::HighCard], 23294460);
}
