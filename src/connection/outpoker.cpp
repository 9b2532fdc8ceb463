#include "connection/outpoker.h"

#include "connection/wirefields.h"
#include "foundation/cp1252.h"

namespace out {
namespace {

OutMessage msg(int subtype, QByteArray payload) {
  return {7, subtype, std::move(payload)};
}
QByteArray w(const QString &text) {
  return cp1252::toWire(text);
}

}  // namespace

OutMessage TableCreate(const QString &name, const QString &password, const QString &description) {
  return msg(1, w(name) + wire::kSep1 + w(password) + wire::kSep1 + w(wire::trimSpacesText(description)));
}

OutMessage TableJoin(const QString &table) {
  return msg(2, w(table));
}
OutMessage TableJoin(const QString &table, const QString &password) {
  return msg(2, w(table) + wire::kSep1 + w(password));
}
OutMessage TableLeave(const QString &table) {
  return msg(3, w(table));
}
OutMessage TableGetList() {
  return msg(4, "Get");
}
OutMessage TableSay(const QString &table, const QString &text) {
  return msg(5, w(table) + wire::kSep1 + w(text));
}

OutMessage TableAct(PokerAction action, qint64 amount) {
  const QByteArray code = QByteArray::number(static_cast<int>(action));
  switch (action) {
    case PokerAction::BetOrRaise:
      return msg(6, code + wire::kSep1 + QByteArray::number(amount));
    case PokerAction::AllIn:
      return msg(6, code + wire::kSep1 + "ALLIN");
    default:
      return msg(6, code);
  }
}

OutMessage TableAskCash() {
  return msg(7, "NeedCash");
}
OutMessage TableSitOut(bool sitOut) {
  return msg(8, sitOut ? "+" : "-");
}
OutMessage TableInvite(const QString &nick, const QString &table) {
  return msg(9, w(nick) + ';' + w(table));
}

}  // namespace out
