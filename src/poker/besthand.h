#pragma once

#include <QList>
#include <QString>

#include <span>

// The description of the best poker hand that up to seven cards make, as the
// member's hand label shows it ("Pair of Kings", "Royal Flush!").
namespace poker {

enum class HandCategory {
  None,  // no cards, or cards that cannot be one deck's
  HighCard,
  Pair,
  TwoPairs,
  ThreeOfAKind,
  Straight,
  Flush,
  FullHouse,
  FourOfAKind,
  StraightFlush,
  RoyalFlush,
};

// The category and the ranks its text names, as ace-high values 2..14.
struct HandRank {
  HandCategory category = HandCategory::None;
  int first = 0;   // the top card, the set's rank, the higher pair, the trips
  int second = 0;  // the lower pair; the pair of a full house
  int card = 0;    // high card only: the card, for its suit
  friend bool operator==(const HandRank &, const HandRank &) = default;
};

// Up to seven distinct cards 1..52; anything else ranks None.
HandRank RankHand(std::span<const int> cards);
inline HandRank RankHand(const QList<int> &cards) {
  return RankHand(std::span<const int>(cards.data(), static_cast<std::size_t>(cards.size())));
}
QString DescribeHand(const HandRank &rank);

// The text of the best hand; empty for None.
QString BestHand(std::span<const int> cards);
inline QString BestHand(const QList<int> &cards) {
  return BestHand(std::span<const int>(cards.data(), static_cast<std::size_t>(cards.size())));
}

// The cards that count at a deal stage (1 hole cards, 2 flop, 3 turn,
// 4 river): the first 2, 5, 6 or 7 of the two hole cards followed by the
// board in slot order. Any other stage, or too few cards, gives none.
QList<int> HandAtStage(int stage, const QList<int> &holeThenBoard);

// What the hand label shows: nothing for a member out of the hand.
QString BestHand(bool inHand, int stage, const QList<int> &holeThenBoard);

}  // namespace poker
