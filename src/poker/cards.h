#pragma once

#include <QString>

#include <optional>

// Card and seat numbers as the server sends them. A card is 1..52: Spades
// 1-13, Clubs 14-26, Diamonds 27-39, Hearts 40-52, rank n mod 13 with 0 read
// as 13 (1 Ace, 11 Jack, 12 Queen, 13 King). A seat is 1..8, clockwise from
// the top left.
namespace poker {

inline constexpr int kSeats = 8;
inline constexpr int kCards = 52;

inline bool isCardNumber(qint64 n) {
  return n >= 1 && n <= kCards;
}
inline bool isSeatNumber(qint64 s) {
  return s >= 1 && s <= kSeats;
}
// Wire numbers checked before use: out of range is refused, never clamped.
std::optional<int> cardFromWire(qint64 n);
std::optional<int> seatFromWire(qint64 s);

// The k-th seat after s (k may be negative), seat 8 followed by seat 1.
int seatAfter(int s, int k);

// The raw rank: n mod 13 (sign of n), a remainder of 0 read as 13.
int ShortCardNum(int n);
// "Spades", "Clubs", "Diamonds", "Hearts" by block; below 1 empty.
QString SuitofCard(int n);
// The ace-high value: 1 becomes 14, anything else stays.
int FixNum(int n);
// Plural ("Aces") and singular ("Ace") rank names; 1 and 14 both name the
// ace; anything outside 1..14 gives an empty text.
QString CardDesc(int n);
QString CardDesc1(int n);

}  // namespace poker
