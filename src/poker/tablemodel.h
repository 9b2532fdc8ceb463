#pragma once

#include "connection/inpoker.h"
#include "poker/blinds.h"
#include "poker/cards.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// What one table window shows, seat by seat and slot by slot: the window
// draws it and every table operation reads and writes it.
namespace poker {

// The picture on a seat's marker place.
enum class Marker { None, Dealer, LittleBlind, BigBlind };

// A seat's turn marker: shown ("on"), between blinks ("off"), or none.
enum class TurnMark { None, On, Off };

// A player's label colour while out of the hand (0xBBGGRR: red 183,
// green 3, blue 4); in the hand it is black.
inline constexpr int kOutOfHandColour = 0x403B7;

struct Seat {
  bool occupied = false;  // label, cash and seat picture shown
  QString nick;
  double cash = 0;
  bool inHand = true;  // black label; red when false
  bool handVisible = false;
  QString handText;
  bool actionVisible = false;
  QString actionText;
  Marker marker = Marker::None;
  TurnMark turn = TurnMark::None;

  // "Player: " and the nick; "Player: unknown" before anybody sat there.
  QString caption() const;
  QString cashCaption() const;
};

// A card place: the picture it shows and the card it keeps. A folded
// player's cards vanish from sight but the slot keeps its card.
struct CardSlot {
  static constexpr int kBack = -1;
  int shown = 0;  // 0 nothing, kBack the back, 1..52 a face
  int card = 0;   // the card of a face put there, 0 otherwise
  friend bool operator==(const CardSlot &, const CardSlot &) = default;
};

// Hole cards of seat s in slots 2s-1 and 2s; the board in 17 to 21.
inline constexpr int kCardSlots = 21;
inline constexpr int kFlopSlot = 17;
inline constexpr int kTurnSlot = 20;
inline constexpr int kRiverSlot = 21;

struct TableModel {
  std::array<Seat, kSeats + 1> seats;              // index 0 unused
  std::array<CardSlot, kCardSlots + 1> cards;      // index 0 unused
  std::array<QList<QList<int>>, kSeats + 1> bets;  // chip piles in front of each seat
  QList<QList<int>> pot;                           // chip piles in the middle
  double potAmount = 0;

  // The first occupied seat whose player is `name`, ignoring case; 0 when
  // there is none.
  int FindSeat(const QString &name) const;
  // Occupied seats whose player is in the hand.
  SeatsInHand seatsInHand() const;
  int PlayerCount() const;

  // A seat record from the server; records outside 1..8 never get here.
  void SetSeat(const in::SeatRecord &record);
  // Hides every seat, then shows those listed.
  void RefreshSeats(const QList<in::SeatRecord> &records);
  void ClearCards();
  void ClearTurnMarks();
  // The two hole cards then the board, as the slots keep them.
  QList<int> holeThenBoard(int seat) const;
};

// The winner banner shows a line per pot of the hand just ended: eight seats
// make fewer pots than this, so only a flood of winners loses its oldest.
inline constexpr qsizetype kMostWinnerLines = 16;
void AddWinnerLine(QStringList &lines, const QString &line);

}  // namespace poker
