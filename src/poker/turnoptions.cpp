/*
 * Works out what a turn announcement changes and what the action panel offers. DecideTurn() picks
 * the marked seat and whether the panel shows, PanelFor() fills in captions and amounts, and the
 * message functions build what is sent. A raise item's amount leaves out the call, which
 * RaiseMessage() adds back, so both need the same toCall.
 */
#include "poker/turnoptions.h"

#include "connection/outpoker.h"
#include "poker/cards.h"
#include "poker/cashformat.h"

#include <cmath>

namespace poker {
namespace {

constexpr std::array<int, 6> kDivisors{4, 8, 16, 32, 100, 500};

// The whole part of base / divisor, toward minus infinity; exact where the
// fraction as a float could fall just short of a whole number.
qint64 share(qint64 base, int divisor) {
  qint64 q = base / divisor;
  // Integer division cuts toward zero, so -10 / 8 gives -1 and is lowered to -2.
  if (base % divisor != 0 && base < 0) --q;
  return q;
}

QString dollars(const QString &prefix, double amount) {
  return prefix + QStringLiteral("($") + PlainAmount(amount) + QLatin1Char(')');
}

}  // namespace

TurnPanel PanelFor(double toCall, qint64 cash) {
  TurnPanel p;
  p.toCall = toCall;
  qint64 base = cash;
  QString itemPrefix = QStringLiteral("Bet: ");
  if (toCall == 0) {
    p.command1Caption = QStringLiteral("Bet");
    p.checkVisible = true;
  } else {
    // The stack can't exceed the call, so base below ends at zero or less and no raise item is
    // visible.
    if (cash <= toCall) {
      p.command1Caption = dollars(QStringLiteral("All In "), static_cast<double>(cash));
      p.sendAllInNow = cash <= 0;
    } else {
      p.command1Caption = QStringLiteral("Raise");
      p.callVisible = true;
      p.callCaption = dollars(QStringLiteral("Call "), toCall);
    }
    // With 1000 in front and 100 to call, base is 900 and the quarter item 225; RaiseMessage()
    // then sends 325.
    base = cash - static_cast<qint64>(std::floor(toCall));
    itemPrefix = QStringLiteral("Raise: ");
  }
  for (std::size_t i = 0; i < kDivisors.size(); ++i) {
    RaiseItem &item = p.raise[i];
    item.divisor = kDivisors[i];
    item.amount = share(base, kDivisors[i]);
    item.visible = item.amount > 0;
    if (item.visible) item.caption = dollars(itemPrefix, static_cast<double>(item.amount));
  }
  p.allInTag = base;
  p.allInCaption = dollars(QStringLiteral("All In: "), static_cast<double>(cash));
  return p;
}

std::optional<TurnDecision> DecideTurn(int seat, int flag, int ownSeat) {
  if (seat != -1 && !isSeatNumber(seat)) return std::nullopt;
  TurnDecision d;
  // This follows the seat check, so a bad seat number is refused even for a member who isn't
  // seated.
  if (!isSeatNumber(ownSeat)) return d;  // not seated here: markers only cleared
  d.markedSeat = seat == -1 ? 0 : seat;
  d.ownTurn = seat == ownSeat;
  // An own turn with another flag still counts as ownTurn, but without the panel.
  d.showPanel = d.ownTurn && flag == 1;
  return d;
}

OutMessage RaiseMessage(double toCall, const RaiseItem &item) {
  return out::TableAct(out::PokerAction::BetOrRaise, static_cast<qint64>(std::floor(toCall)) + item.amount);
}
OutMessage AllInMessage() {
  return out::TableAct(out::PokerAction::AllIn);
}
OutMessage CallMessage() {
  return out::TableAct(out::PokerAction::Call);
}
OutMessage CheckMessage() {
  return out::TableAct(out::PokerAction::Check);
}
OutMessage FoldMessage() {
  return out::TableAct(out::PokerAction::Fold);
}

}  // namespace poker
