#pragma once

#include <QList>

#include <array>
#include <compare>

// The strength of the best five cards among up to seven, for the showdown:
// a greater value wins, equal values split the pot.
struct HandValue {
  int category = -1;           // 0 high card .. 8 straight flush
  std::array<int, 5> ranks{};  // ace-high ranks 2..14 that break ties, in order
  auto operator<=>(const HandValue &) const = default;

  static HandValue best(const QList<int> &cards);
  static HandValue ofFive(const std::array<int, 5> &cards);
};
