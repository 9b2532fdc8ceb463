#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

// How an amount is drawn as chips of 100, 25, 10, 5 and 1 in piles: in
// front of a seat for a bet, in the middle of the table for the pot.
namespace poker {

inline constexpr std::array<int, 5> kChipValues{100, 25, 10, 5, 1};

struct ChipCounts {
  std::array<int, 5> count{};  // in the order of kChipValues
  int total() const;
  friend bool operator==(const ChipCounts &, const ChipCounts &) = default;
};

// The amount rounded to the nearest whole number (a half to the even one);
// only its part below 10,000,000 is drawn. Nothing is drawn for a negative
// amount or one beyond 32 bits.
ChipCounts ChipBreakdown(double amount);

// The piles, bottom chip first, slot after slot: at most 10 chips a pile and
// at most 8 of one value; what does not fit in `slots` piles is left out.
QList<QList<int>> FillChipPiles(const ChipCounts &counts, int slots);

// A bet is drawn as at most 5000, on 2 to 5 of the seat's slots.
inline constexpr double kBetDrawCap = 5000;
int BetPileSlots(int totalChips);
// The pot takes one pile per ten chips, at most its 10 slots.
int PotPileSlots(int totalChips);
QList<QList<int>> BetPiles(double amount);
QList<QList<int>> PotPiles(double amount);

// Seat s owns pile slots 6 + 5s to 10 + 5s; the pot has 1 to 10.
inline int ChipBase(int seat) {
  return 6 + 5 * seat;
}

// The event sound of an action text, by the first word it holds in any
// letter case: bet/raise 10, check/call 11, fold 12; none otherwise.
std::optional<int> ActionSound(const QString &actionText);
// A big blind that can start the watching member's deal: "Big..." exactly.
inline bool IsBigBlindAction(const QString &actionText) {
  return actionText.startsWith(QLatin1String("Big"));
}

}  // namespace poker
