/*
 * Places the markers by walking the ring of eight seats until firstInHand meets a seat in the
 * hand. DealMarkers walks forward from the dealer, BigBlindMarkers back from the big blind, and
 * both treat two players as a special case. Nothing is stored between calls.
 */
#include "poker/blinds.h"

#include <algorithm>

namespace poker {
namespace {

// The first seat in the hand among the eight from `start` on, stepping by
// `step` (1 clockwise, -1 back), that is none of `skip`.
int firstInHand(int start, int step, const SeatsInHand &inHand, std::initializer_list<int> skip = {}) {
  for (int k = 0; k < kSeats; ++k) {
    const int s = seatAfter(start, step * k);
    if (inHand[s] && std::find(skip.begin(), skip.end(), s) == skip.end()) return s;
  }
  return 0;
}

}  // namespace

int PlayerCount(const SeatsInHand &inHand) {
  int n = 0;
  for (int s = 1; s <= kSeats; ++s) n += inHand[s];
  return n;
}

BlindMarkers DealMarkers(int dealerSeat, const SeatsInHand &inHand) {
  if (!isSeatNumber(dealerSeat)) return {};
  BlindMarkers m;
  m.dealer = dealerSeat;
  m.littleBlind = firstInHand(seatAfter(dealerSeat, 1), 1, inHand);
  // Dealer 3 with seats 3, 5 and 8: the little blind is 5; the search from 5 skips it and finds 8.
  if (PlayerCount(inHand) != 2)
    m.bigBlind = firstInHand(seatAfter(dealerSeat, 2), 1, inHand, {m.littleBlind});
  return m;
}

BlindMarkers BigBlindMarkers(int bigBlindSeat, const SeatsInHand &inHand) {
  if (!isSeatNumber(bigBlindSeat)) return {};
  BlindMarkers m;
  if (PlayerCount(inHand) == 2) {
    m.dealer = bigBlindSeat;
    m.littleBlind = firstInHand(seatAfter(bigBlindSeat, 1), 1, inHand);
    return m;
  }
  m.bigBlind = bigBlindSeat;
  m.littleBlind = firstInHand(seatAfter(bigBlindSeat, -1), -1, inHand, {bigBlindSeat});
  // Big blind 2 with seats 2, 5 and 7: the little blind is 7, then the walk back from 8 skips 7
  // and finds 5.
  m.dealer = firstInHand(seatAfter(bigBlindSeat, -2), -1, inHand, {bigBlindSeat, m.littleBlind});
  return m;
}

QList<int> SeatsFrom(int from, const SeatsInHand &inHand) {
  QList<int> seats;
  for (int k = 1; k <= kSeats; ++k)
    if (inHand[seatAfter(from, k)]) seats.append(seatAfter(from, k));
  return seats;
}

}  // namespace poker
