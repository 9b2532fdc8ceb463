/*
 * Checks numbers from the wire and turns card numbers into ranks, suits and their English names.
 * RankHand combines ShortCardNum and FixNum into ace-high values, which CardDesc and CardDesc1
 * then name. No state is kept, so calls can come in any order.
 */
#include "poker/cards.h"

#include <array>

namespace poker {
namespace {

struct RankName {
  const char *plural;
  const char *singular;
};
// Indexed by rank minus 1; the ace stands at both ends so that raw rank 1 and ace-high 14 both
// find it.
constexpr std::array<RankName, 14> kNames{{{"Aces", "Ace"},
                                           {"Twos", "Two"},
                                           {"Threes", "Three"},
                                           {"Fours", "Four"},
                                           {"Fives", "Five"},
                                           {"Sixes", "Six"},
                                           {"Sevens", "Seven"},
                                           {"Eights", "Eight"},
                                           {"Nines", "Nine"},
                                           {"Tens", "Ten"},
                                           {"Jacks", "Jack"},
                                           {"Queens", "Queen"},
                                           {"Kings", "King"},
                                           {"Aces", "Ace"}}};

}  // namespace

std::optional<int> cardFromWire(qint64 n) {
  // The full 64-bit value is tested before the cast, so a large number cannot wrap into 1 to 52.
  return isCardNumber(n) ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
}
std::optional<int> seatFromWire(qint64 s) {
  return isSeatNumber(s) ? std::optional<int>(static_cast<int>(s)) : std::nullopt;
}

int seatAfter(int s, int k) {
  // C++ keeps the sign in a remainder, hence the added kSeats: seat 1 and k = -2 give -1, then 7.
  // A remainder of 0 is seat 8.
  const int m = ((s + k) % kSeats + kSeats) % kSeats;
  return m == 0 ? kSeats : m;
}

int ShortCardNum(int n) {
  const int r = n % 13;
  return r == 0 ? 13 : r;
}

QString SuitofCard(int n) {
  if (n >= 40) return QStringLiteral("Hearts");
  if (n >= 27) return QStringLiteral("Diamonds");
  if (n >= 14) return QStringLiteral("Clubs");
  if (n >= 1) return QStringLiteral("Spades");
  return {};
}

int FixNum(int n) {
  return n == 1 ? 14 : n;
}

QString CardDesc(int n) {
  return n >= 1 && n <= 14 ? QString::fromLatin1(kNames[n - 1].plural) : QString();
}
QString CardDesc1(int n) {
  return n >= 1 && n <= 14 ? QString::fromLatin1(kNames[n - 1].singular) : QString();
}

}  // namespace poker
