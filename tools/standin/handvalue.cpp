/*
 * Ranks poker hands: ofFive turns five cards into a category and tie-breaking ranks, and best
 * keeps the greatest result over every choice of five. Values compare by category first, then by
 * ranks from left to right, so ranks must be stored in order of weight.
 */
#include "handvalue.h"

#include <algorithm>
#include <functional>

namespace {

// Cards count from 1 in suits of thirteen, ace first: card 14 gives 13 % 13 + 1 = 1, returned as
// 14.
int rankOf(int card) {
  const int r = (card - 1) % 13 + 1;
  return r == 1 ? 14 : r;
}

}  // namespace

HandValue HandValue::ofFive(const std::array<int, 5> &cards) {
  std::array<int, 5> r;
  for (int i = 0; i < 5; ++i) r[i] = rankOf(cards[i]);
  std::sort(r.begin(), r.end(), std::greater<>());
  const bool flush =
      std::all_of(cards.begin(), cards.end(), [&](int c) { return (c - 1) / 13 == (cards[0] - 1) / 13; });
  const bool distinct = std::adjacent_find(r.begin(), r.end()) == r.end();
  int straight = 0;
  if (distinct && r[0] - r[4] == 4) straight = r[0];
  // With the ace at 14 this hand spans 12, so the test above misses it.
  if (distinct && r == std::array<int, 5>{14, 5, 4, 3, 2}) straight = 5;

  // Ranks grouped, the biggest group first, then the higher rank.
  std::array<std::pair<int, int>, 5> groups{};  // (count, rank)
  int n = 0;
  for (int i = 0; i < 5; ++i) {
    if (i > 0 && r[i] == r[i - 1])
      ++groups[n - 1].first;
    else
      groups[n++] = {1, r[i]};
  }
  std::sort(groups.begin(), groups.end(), std::greater<>());  // unused (0, 0) entries sort last
  HandValue v;
  // Nines full of fours gives {9, 4, 0, 0, 0}.
  for (int i = 0; i < n; ++i) v.ranks[i] = groups[i].second;
  const int top = groups[0].first, next = n > 1 ? groups[1].first : 0;

  if (straight && flush)
    v.category = 8;
  else if (top == 4)
    v.category = 7;
  else if (top == 3 && next == 2)
    v.category = 6;
  else if (flush)
    v.category = 5;
  else if (straight)
    v.category = 4;
  else if (top == 3)
    v.category = 3;
  else if (top == 2 && next == 2)
    v.category = 2;
  else
    v.category = top == 2 ? 1 : 0;
  // A straight is told by its top card alone, the wheel's being the Five.
  if (straight) v.ranks = {straight, 0, 0, 0, 0};
  return v;
}

HandValue HandValue::best(const QList<int> &cards) {
  HandValue top;
  const qsizetype n = cards.size();
  // The default category of -1 ranks below every real hand.
  if (n < 5) return top;
  // Every choice of five: 21 at most.
  for (qsizetype a = 0; a < n; ++a)
    for (qsizetype b = a + 1; b < n; ++b)
      for (qsizetype c = b + 1; c < n; ++c)
        for (qsizetype d = c + 1; d < n; ++d)
          for (qsizetype e = d + 1; e < n; ++e)
            top = std::max(top, ofFive({cards[a], cards[b], cards[c], cards[d], cards[e]}));
  return top;
}
