#pragma once

#include "connection/outmessage.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// What a turn announcement means for one table: which seat is marked and,
// on the member's own turn, what the action panel and the raise menu offer
// and send.
namespace poker {

// One item of the raise menu: a fraction of the stack (bet) or of what is
// left after calling (raise), shown only when it is worth at least 1.
struct RaiseItem {
  int divisor = 0;  // 4 for a quarter, down to 500
  qint64 amount = 0;
  bool visible = false;
  QString caption;  // "Bet: ($250)" or "Raise: ($225)"
};

struct TurnPanel {
  QString command1Caption;  // "Bet", "Raise" or "All In ($50)"
  bool callVisible = false;
  QString callCaption;  // "Call ($100)"
  bool checkVisible = false;
  bool foldVisible = true;
  // The all-in with nothing left is sent without asking.
  bool sendAllInNow = false;
  std::array<RaiseItem, 6> raise;
  qint64 allInTag = 0;   // the stack, or what is left after calling
  QString allInCaption;  // "All In: ($1000)"
  double toCall = 0;     // what Command1's tag keeps
};

// The panel for an own turn with `toCall` to put in and `cash` in front.
TurnPanel PanelFor(double toCall, qint64 cash);

// A turn announcement checked against the table: seat -1 is nobody's turn;
// any other seat outside 1..8 is refused (nullopt: nothing changes).
struct TurnDecision {
  int markedSeat = 0;    // 0: no marker
  bool ownTurn = false;  // the alert sounds and the timeout runs
  bool showPanel = false;
};
std::optional<TurnDecision> DecideTurn(int seat, int flag, int ownSeat);

// True when Command1 sends an all-in instead of opening the raise menu.
inline bool IsAllInCaption(const QString &caption) {
  return caption.startsWith(QLatin1String("All In"));
}

// What the buttons and menu items send.
OutMessage RaiseMessage(double toCall, const RaiseItem &item);
OutMessage AllInMessage();
OutMessage CallMessage();
OutMessage CheckMessage();
OutMessage FoldMessage();

}  // namespace poker
