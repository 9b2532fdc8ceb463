/*
 * Builds the payloads of the type 7 messages, each function returning a finished OutMessage and
 * sending nothing itself. Texts pass through w() to become wire bytes, and fields are joined by
 * wire::kSep1, except in the invitation. Requests without parameters carry a fixed word as
 * payload.
 */
#include "connection/outpoker.h"

#include "connection/wirefields.h"
#include "foundation/cp1252.h"

namespace out {

// Both separators are written even when the password or the description is empty, so each field
// keeps its position. Only the description is trimmed.
OutMessage TableCreate(const QString &name, const QString &password, const QString &description) {
  return msg(7, 1, w(name) + wire::kSep1 + w(password) + wire::kSep1 + w(wire::trimSpacesText(description)));
}

OutMessage TableJoin(const QString &table) {
  return msg(7, 2, w(table));
}
// The separator is sent even for an empty password, so this payload differs from that of the
// overload without one.
OutMessage TableJoin(const QString &table, const QString &password) {
  return msg(7, 2, w(table) + wire::kSep1 + w(password));
}
OutMessage TableLeave(const QString &table) {
  return msg(7, 3, w(table));
}
OutMessage TableGetList() {
  return msg(7, 4, "Get");
}
OutMessage TableSay(const QString &table, const QString &text) {
  return msg(7, 5, w(table) + wire::kSep1 + w(text));
}

// The enum's numeric value goes on the wire, so renumbering PokerAction changes the message. A
// raise of 200 is "1", separator, "200"; all-in is "5", separator, "ALLIN"; a fold is just "4",
// and its amount is ignored.
OutMessage TableAct(PokerAction action, qint64 amount) {
  const QByteArray code = QByteArray::number(static_cast<int>(action));
  switch (action) {
    case PokerAction::BetOrRaise:
      return msg(7, 6, code + wire::kSep1 + QByteArray::number(amount));
    case PokerAction::AllIn:
      return msg(7, 6, code + wire::kSep1 + "ALLIN");
    default:
      return msg(7, 6, code);
  }
}

OutMessage TableAskCash() {
  return msg(7, 7, "NeedCash");
}
OutMessage TableSitOut(bool sitOut) {
  return msg(7, 8, sitOut ? "+" : "-");
}
// The nick comes first and the separator is a semicolon, not wire::kSep1.
OutMessage TableInvite(const QString &nick, const QString &table) {
  return msg(7, 9, w(nick) + ';' + w(table));
}

}  // namespace out
