#pragma once

#include "poker/cards.h"

#include <QList>

#include <array>

// Where the dealer button and the blind markers go. Heads-up the dealer
// posts the big blind and the other player the little blind; a seat shows
// one marker, so only the dealer button and the little-blind marker show.
namespace poker {

// Which seats take part in the hand, by seat number (index 0 unused).
using SeatsInHand = std::array<bool, kSeats + 1>;

int PlayerCount(const SeatsInHand &inHand);

// The markers, 0 for a marker that is not shown.
struct BlindMarkers {
  int dealer = 0;
  int littleBlind = 0;
  int bigBlind = 0;
  friend bool operator==(const BlindMarkers &, const BlindMarkers &) = default;
};

// At a deal, from the dealer's seat: the little blind is the first seat in
// the hand after the dealer, the big blind the next one after it.
BlindMarkers DealMarkers(int dealerSeat, const SeatsInHand &inHand);

// For a member watching a hand without cards, from the seat that posted the
// big blind: the little blind is the first seat in the hand before it, the
// dealer the one before that.
BlindMarkers BigBlindMarkers(int bigBlindSeat, const SeatsInHand &inHand);

// The seats in the hand in dealing order: from the seat after `from` round
// to `from` itself.
QList<int> SeatsFrom(int from, const SeatsInHand &inHand);

}  // namespace poker
