/*
 * Reads the poker table messages into structs. Fields are pulled from a Reader first and its
 * failure is looked at afterwards, so one check covers a run of reads. Seat lists are nested
 * inside a field and go through SeatList::parse, which reports its own failure beside the seats it
 * could read. Depending on the message, a bad value refuses it whole or gives a partial result.
 * TableNamed reads just the table name, so a caller can choose whether to parse the rest.
 */
#include "connection/inpoker.h"

#include <limits>

namespace in {

using wire::Reader;

SeatList SeatList::parse(QByteArrayView field) {
  SeatList list;
  for (const QByteArray &record : wire::split(field, wire::kSep3)) {
    if (record.isEmpty()) continue;
    Reader r(record, wire::kSep2, 4);
    SeatRecord s;
    s.nick = r.name(0);
    s.seat = r.small(1);
    s.cash = r.amount(2);
    const QByteArray flag = r.raw(3);
    // The range is judged only after clean reads; otherwise a seat that did not read would be
    // reported as out of range instead of with its real failure.
    if (!r.failure() && (s.seat < 1 || s.seat > 8)) {
      list.failure = Failure::outOfRange(QString::number(s.seat));
      return list;
    }
    if (r.failure()) {
      list.failure = r.failure();
      return list;
    }
    const auto inHand = wire::toTruth(flag);
    if (!inHand) {
      list.failure = Failure::notATruthValue(cp1252::toText(flag));
      return list;
    }
    s.inHand = *inHand;
    list.seats.append(s);
  }
  return list;
}

Parsed<TableOpened> TableOpened::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 6);
  TableOpened m;
  m.table = r.name(0);
  m.description = r.text(1, wire::kMostShort);
  const QByteArray seats = r.raw(2);
  m.pot = r.amount(4);
  const QByteArray turn = r.raw(5);
  // Without these fields there is no table to show, so the message is refused whole. From here on
  // problems give a partial result that keeps the table, its pot and the seats read.
  if (r.failure()) return Parsed<TableOpened>::fail(*r.failure());
  SeatList list = SeatList::parse(seats);
  m.seats = list.seats;
  if (list.failure) return Parsed<TableOpened>::partial(m, *list.failure);
  const auto seat = wire::toWholeFloor(turn);
  if (!seat) return Parsed<TableOpened>::partial(m, Failure::notANumber(cp1252::toText(turn)));
  // A seat the table does not have marks no seat: 0 (none) to 8 only.
  if (*seat < 0 || *seat > 8)
    return Parsed<TableOpened>::partial(m, Failure::outOfRange(cp1252::toText(turn)));
  // The check above keeps the value within 0 to 8, so the narrowing loses nothing. On the partial
  // returns before it turnSeat stays 0, which means no turn is running.
  m.turnSeat = static_cast<int>(*seat);
  return r.result(m);
}

template <int Subtype>
Parsed<TableSeats<Subtype>> TableSeats<Subtype>::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 2);
  TableSeats m;
  const QByteArray seats = r.raw(0);
  m.table = r.name(1);
  // Checked before the seats are parsed: a seat list that names no table cannot be applied.
  if (r.failure()) return Parsed<TableSeats>::fail(*r.failure());
  SeatList list = SeatList::parse(seats);
  m.seats = list.seats;
  if (list.failure) return Parsed<TableSeats>::partial(m, *list.failure);
  return Parsed<TableSeats>::ok(m);
}
// The member template is defined in this source file, so other sources can link only against the
// instances made here. Another subtype needs its own line.
template struct TableSeats<2>;
template struct TableSeats<3>;

Parsed<TableListing> TableListing::parse(QByteArrayView payload) {
  TableListing m;
  bool cut = false;
  qsizetype text = 0;
  for (const QByteArray &row : wire::splitList(payload, wire::kSep2, &cut)) {
    if (row.isEmpty()) continue;
    // Counts the bytes of the non-empty rows, without separators. The row that passes the limit is
    // not read; the rows before it are delivered.
    text += row.size();
    if (text > wire::kMostListText)
      return Parsed<TableListing>::partial(m, Failure::listTextCut(m.rows.size()));
    Reader r(row, wire::kSep1, 4);
    Row out;
    const QByteArray players = r.raw(0);
    out.name = r.text(1);
    out.description = r.text(2);
    const QByteArray flag = r.raw(3);
    if (r.failure()) return Parsed<TableListing>::partial(m, *r.failure());
    const auto isProtected = wire::toTruth(flag);
    if (!isProtected) return Parsed<TableListing>::partial(m, Failure::notATruthValue(cp1252::toText(flag)));
    out.isProtected = *isProtected;
    // The count matters only for unprotected tables.
    const auto count = wire::toNumber(players);
    if (!count && !out.isProtected)
      return Parsed<TableListing>::partial(m, Failure::notANumber(cp1252::toText(players)));
    // A protected table with the count "x" is kept with players 0 and playersText "x"; an
    // unprotected one has already ended the list above.
    out.players = count.value_or(0);
    out.playersText = cp1252::toText(players);
    m.rows.append(out);
  }
  if (cut) return Parsed<TableListing>::partial(m, Failure::listCut());
  return Parsed<TableListing>::ok(m);
}

Parsed<TableText> TableText::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 3);
  // The third field is the last one split off, so a separator inside the text stays part of it.
  TableText m{r.name(0), r.name(1), r.text(2, wire::kMostLine)};
  return r.result(m);
}

Parsed<TableDealt> TableDealt::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1);
  TableDealt m;
  m.table = r.text(0);
  if (r.failure()) return Parsed<TableDealt>::fail(*r.failure());
  // A second Reader over the same payload keeps card failures apart from r: a missing card leaves
  // deal empty while the message still succeeds with its table name.
  Reader cards(payload, wire::kSep1);
  Deal d{cards.small(1), cards.small(2), cards.small(4)};
  if (!cards.failure()) m.deal = d;
  return Parsed<TableDealt>::ok(m);
}

Parsed<TableBoard> TableBoard::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1);
  TableBoard m;
  m.table = r.text(0);
  m.stage = r.text(1);
  // Only the fields that belong to the stage are read, so a turn or river message with one card
  // does not fail for want of the other two. The stage is compared as text: "01" matches nothing
  // and leaves cards empty.
  if (m.stage == u"1") {
    m.cards = {r.small(2), r.small(3), r.small(4)};
  } else if (m.stage == u"2" || m.stage == u"3") {
    m.cards = {r.small(2)};
  }
  return r.result(m);
}

Parsed<TablePot> TablePot::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 2);
  TablePot m;
  m.table = r.text(0);
  m.pot = r.amount(1);
  return r.result(m);
}

Parsed<TableBetShown> TableBetShown::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 4);
  TableBetShown m;
  m.table = r.text(0);
  m.amount = r.amount(1);
  m.nick = r.name(2);
  m.action = r.text(3, wire::kMostShort);
  return r.result(m);
}

Parsed<TableFolded> TableFolded::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1);
  TableFolded m{r.name(0), r.name(1)};
  return r.result(m);
}

Parsed<TableNewHand> TableNewHand::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1);
  TableNewHand m{r.text(0)};
  return r.result(m);
}

Parsed<TableTurn> TableTurn::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1);
  TableTurn m;
  m.table = r.text(0);
  m.seat = r.small(1);
  m.amount = r.amount(2);
  m.flag = r.small(3);
  return r.result(m);
}

Parsed<TableCash> TableCash::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 4);
  TableCash m;
  m.table = r.text(0);
  m.cash = r.amount(2);
  m.seat = r.small(3);
  // Seat 0 or 9 refuses the message, since the cash would belong to no seat. A failed read skips
  // this test and is reported by result() below.
  if (!r.failure() && (m.seat < 1 || m.seat > 8))
    return Parsed<TableCash>::fail(Failure::outOfRange(QString::number(m.seat)));
  return r.result(m);
}

Parsed<TableWinner> TableWinner::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 2);
  TableWinner m{r.name(0), r.text(1, wire::kMostWinner)};
  return r.result(m);
}

Parsed<TableOutOfCash> TableOutOfCash::parse(QByteArrayView payload) {
  Reader r(payload, wire::kSep1, 2);
  TableOutOfCash m{r.text(0), r.text(1)};
  return r.result(m);
}

// Meant for messages whose fields are separated by code 1. 7/16 uses code 0, so its table name
// cannot be found this way.
std::optional<QString> TableNamed(int subtype, QByteArrayView payload) {
  // The seat lists name the table second, with everything after it.
  const bool second = subtype == TableSeatUpdate::kSubtype || subtype == TableSeatsRefresh::kSubtype;
  Reader r(payload, wire::kSep1, 2);
  // Subtypes 2 and 3 take field 1; any other subtype takes field 0.
  const QString table = r.name(second ? 1 : 0);
  if (r.failure()) return std::nullopt;
  return table;
}

Parsed<TableInvitation> TableInvitation::parse(QByteArrayView payload) {
  Reader r(payload, '\0', 3);
  // The flag is kept as text and not checked here: isProtected() takes exactly "True" as protected
  // and anything else as open.
  TableInvitation m{r.name(0), r.name(1), r.text(2, wire::kMostShort)};
  return r.result(m);
}

}  // namespace in
