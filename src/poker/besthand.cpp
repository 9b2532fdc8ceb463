/*
 * Ranks up to seven cards by counting ranks and suits, then testing the categories from the
 * strongest down and returning at the first match. RankHand yields a category with the ranks its
 * text needs, DescribeHand turns that into words, and BestHand joins the two. HandAtStage cuts the
 * card list to the deal stage beforehand. Kickers are not kept, so the result describes a hand but
 * cannot settle ties.
 */
#include "poker/besthand.h"

#include "poker/cards.h"

#include <array>

namespace poker {
namespace {

constexpr int kAce = 14;

// Cards 1 to 13 give 0 and 14 gives 1; without the - 1, card 13 would fall into the next suit.
int suitOf(int card) {
  return (card - 1) / 13;
}
int valueOf(int card) {
  return FixNum(ShortCardNum(card));
}

// The top of the highest five-rank run that `held` covers; the ace also
// counts below the Two. 0 when there is none.
template <typename Held>
int highestRun(const Held &held) {
  for (int top = kAce; top >= 5; --top) {
    bool all = true;
    // For top 5, v starts at 1, which reads the ace's slot, so A-2-3-4-5 gives 5.
    for (int v = top - 4; v <= top && all; ++v) all = held[v == 1 ? kAce : v];
    if (all) return top;
  }
  return 0;
}

}  // namespace

HandRank RankHand(std::span<const int> cards) {
  if (cards.empty() || cards.size() > 7) return {};
  quint64 seen = 0;
  for (int c : cards) {
    // The range test comes first and keeps the shift within 64 bits; a set bit means the card came
    // twice.
    if (!isCardNumber(c) || (seen >> c & 1)) return {};
    seen |= quint64(1) << c;
  }

  std::array<int, kAce + 1> count{};
  std::array<std::array<bool, kAce + 1>, 4> inSuit{};
  std::array<int, 4> perSuit{};
  for (int c : cards) {
    ++count[valueOf(c)];
    inSuit[suitOf(c)][valueOf(c)] = true;
    ++perSuit[suitOf(c)];
  }
  int flushSuit = -1;
  for (int s = 0; s < 4; ++s)
    if (perSuit[s] >= 5) flushSuit = s;  // seven cards hold at most one

  // Looks only at the flush suit's cards, so a straight that needs another suit does not count. A
  // royal flush carries 0, as its text names no rank.
  if (flushSuit >= 0) {
    if (const int top = highestRun(inSuit[flushSuit]))
      return {top == kAce ? HandCategory::RoyalFlush : HandCategory::StraightFlush, top == kAce ? 0 : top};
  }

  int quads = 0, trips = 0;
  QList<int> pairs;  // highest first
  for (int v = kAce; v >= 2; --v) {
    if (count[v] == 4) quads = v;
    // Going down, the first set of three found is the higher one: K K K 9 9 9 2 gives trips 13,
    // and the 9s then serve as the pair.
    if (count[v] == 3 && !trips) trips = v;
  }
  if (quads) return {HandCategory::FourOfAKind, quads};
  // The full house's pair: the best other rank of two or more (a second
  // set of three included).
  for (int v = kAce; v >= 2; --v)
    if (v != trips && count[v] >= 2) pairs.append(v);
  if (trips && !pairs.isEmpty()) return {HandCategory::FullHouse, trips, pairs.first()};

  if (flushSuit >= 0) {
    int top = kAce;
    while (!inSuit[flushSuit][top]) --top;
    return {HandCategory::Flush, top};
  }
  std::array<bool, kAce + 1> held{};
  for (int v = 2; v <= kAce; ++v) held[v] = count[v] > 0;
  if (const int top = highestRun(held)) return {HandCategory::Straight, top};
  if (trips) return {HandCategory::ThreeOfAKind, trips};
  if (pairs.size() >= 2) return {HandCategory::TwoPairs, pairs[0], pairs[1]};
  if (pairs.size() == 1) return {HandCategory::Pair, pairs[0]};

  int top = kAce;
  while (!count[top]) --top;
  // No rank repeats by now, so exactly one card has the top rank.
  for (int c : cards)
    if (valueOf(c) == top) return {HandCategory::HighCard, top, 0, c};
  return {};
}

QString DescribeHand(const HandRank &r) {
  switch (r.category) {
    case HandCategory::None:
      return {};
    case HandCategory::RoyalFlush:
      return QStringLiteral("Royal Flush!");
    case HandCategory::StraightFlush:
      return QStringLiteral("Straight Flush ") + CardDesc1(r.first) + QStringLiteral(" High");
    case HandCategory::FourOfAKind:
      return QStringLiteral("Four of a kind - ") + CardDesc(r.first);
    case HandCategory::FullHouse:
      return QStringLiteral("FullHouse - ") + CardDesc(r.first) + QStringLiteral(" Full of ") +
             CardDesc(r.second);
    case HandCategory::Flush:
      return QStringLiteral("Flush - ") + CardDesc1(r.first) + QStringLiteral(" High");
    case HandCategory::Straight:
      return QStringLiteral("Straight ") + CardDesc1(r.first) + QStringLiteral(" High");
    case HandCategory::ThreeOfAKind:
      return QStringLiteral("3 of a kind - ") + CardDesc(r.first);
    case HandCategory::TwoPairs:
      return QStringLiteral("2 Pairs - ") + CardDesc(r.first) + QStringLiteral(" and ") + CardDesc(r.second);
    case HandCategory::Pair:
      return QStringLiteral("Pair of ") + CardDesc(r.first);
    case HandCategory::HighCard:
      return QStringLiteral("High Card - ") + CardDesc1(r.first) + QStringLiteral(" of ") +
             SuitofCard(r.card);
  }
  return {};
}

QString BestHand(std::span<const int> cards) {
  return DescribeHand(RankHand(cards));
}

QList<int> HandAtStage(int stage, const QList<int> &holeThenBoard) {
  static constexpr int kCount[] = {0, 2, 5, 6, 7};
  // The stage is checked before it indexes kCount; a short list gives no cards, which BestHand
  // turns into an empty text.
  if (stage < 1 || stage > 4 || holeThenBoard.size() < kCount[stage]) return {};
  return holeThenBoard.first(kCount[stage]);
}

QString BestHand(bool inHand, int stage, const QList<int> &holeThenBoard) {
  return inHand ? BestHand(HandAtStage(stage, holeThenBoard)) : QString();
}

}  // namespace poker
