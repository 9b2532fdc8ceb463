/*
 * Splits an amount into chips and stacks them into piles for drawing. BetPiles and PotPiles run
 * ChipBreakdown, choose a slot count from the number of chips and pass both to FillChipPiles.
 * ActionSound stands apart and maps an action text to a sound number.
 */
#include "poker/chips.h"

#include <cmath>
#include <limits>

namespace poker {

int ChipCounts::total() const {
  int t = 0;
  for (int c : count) t += c;
  return t;
}

ChipCounts ChipBreakdown(double amount) {
  ChipCounts out;
  const double v = std::nearbyint(amount);
  // Written as !(v >= 0) so that NaN is refused too, before the cast to int.
  if (!(v >= 0) || v > std::numeric_limits<qint32>::max()) return out;
  int r = static_cast<int>(v) % 10000000;
  for (std::size_t i = 0; i < kChipValues.size(); ++i) {
    // 191 gives one 100, three 25s, one 10, one 5 and one 1.
    out.count[i] = r / kChipValues[i];
    r %= kChipValues[i];
  }
  return out;
}

QList<QList<int>> FillChipPiles(const ChipCounts &counts, int slots) {
  constexpr int kPerPile = 10, kPerValue = 8;
  QList<QList<int>> piles;
  ChipCounts left = counts;
  while (piles.size() < slots && left.total() > 0) {
    QList<int> pile;
    for (std::size_t i = 0; i < kChipValues.size() && pile.size() < kPerPile; ++i) {
      // Twelve 100s and three 25s give a pile of eight 100s and two 25s, then one of four 100s and
      // one 25.
      for (int n = 0; n < kPerValue && left.count[i] > 0 && pile.size() < kPerPile; ++n) {
        --left.count[i];
        pile.append(kChipValues[i]);
      }
    }
    piles.append(pile);
  }
  return piles;
}

int BetPileSlots(int totalChips) {
  if (totalChips <= 10) return 2;
  if (totalChips <= 20) return 3;
  if (totalChips <= 30) return 4;
  return 5;
}

int PotPileSlots(int totalChips) {
  if (totalChips <= 10) return 1;
  return std::min(10, (totalChips + 9) / 10);
}

QList<QList<int>> BetPiles(double amount) {
  const ChipCounts c = ChipBreakdown(std::min(amount, kBetDrawCap));
  return FillChipPiles(c, BetPileSlots(c.total()));
}

QList<QList<int>> PotPiles(double amount) {
  const ChipCounts c = ChipBreakdown(amount);
  return FillChipPiles(c, PotPileSlots(c.total()));
}

std::optional<int> ActionSound(const QString &actionText) {
  const QString t = actionText.toLower();
  auto has = [&](const char *w) { return t.contains(QLatin1String(w)); };
  // The order of the tests decides, not the place in the text: one with both "call" and "raise"
  // gives 10.
  if (has("bet") || has("raise")) return 10;
  if (has("check") || has("call")) return 11;
  if (has("fold")) return 12;
  return std::nullopt;
}

}  // namespace poker
