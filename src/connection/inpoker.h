#pragma once

#include "connection/inmessage.h"

#include <QList>
#include <optional>

// Server-to-client messages of the poker tables (type 7). Table names are
// compared ignoring letter case by the windows that receive them.
namespace in {

// One player: nick, seat (1 to 8), cash, in-hand flag, on code 2.
struct SeatRecord {
  QString nick;
  int seat = 0;
  double cash = 0;
  bool inHand = false;
};

// A seat list on code 3; empty records are skipped. A bad record stops
// the list there: `seats` holds those before it.
struct SeatList {
  QList<SeatRecord> seats;
  std::optional<Failure> failure;
  static SeatList parse(QByteArrayView field);
};

// 7/1: table, description, seats, (unread), pot, turn seat, on code 1.
struct TableOpened {
  static constexpr int kType = 7, kSubtype = 1;
  QString table;
  QString description;
  QList<SeatRecord> seats;
  double pot = 0;
  int turnSeat = 0;  // above 0: a turn is running
  static Parsed<TableOpened> parse(QByteArrayView payload);
};

// 7/2 and 7/3: the seat list first, the table name second.
template <int Subtype>
struct TableSeats {
  static constexpr int kType = 7, kSubtype = Subtype;
  QString table;
  QList<SeatRecord> seats;
  static Parsed<TableSeats> parse(QByteArrayView payload);
};
using TableSeatUpdate = TableSeats<2>;
using TableSeatsRefresh = TableSeats<3>;

// 7/4: rows on code 2 (empty ones skipped), four fields on code 1.
struct TableListing {
  static constexpr int kType = 7, kSubtype = 4;
  struct Row {
    double players = 0;
    QString playersText;  // the count as the server wrote it
    QString name;
    QString description;
    bool isProtected = false;
  };
  QList<Row> rows;
  static Parsed<TableListing> parse(QByteArrayView payload);
};

struct TableText {  // 7/5
  static constexpr int kType = 7, kSubtype = 5;
  QString table, nick, text;
  static Parsed<TableText> parse(QByteArrayView payload);
};

// 7/6: a deal whose cards or dealer seat do not read is not applied, and
// that is not a failure.
struct TableDealt {
  static constexpr int kType = 7, kSubtype = 6;
  struct Deal {
    int card1 = 0, card2 = 0, dealerSeat = 0;
  };
  QString table;
  std::optional<Deal> deal;
  static Parsed<TableDealt> parse(QByteArrayView payload);
};

// 7/7: stage "1" (three flop cards), "2" (turn), "3" (river); any other
// stage does nothing.
struct TableBoard {
  static constexpr int kType = 7, kSubtype = 7;
  QString table;
  QString stage;
  QList<int> cards;
  static Parsed<TableBoard> parse(QByteArrayView payload);
};

struct TablePot {  // 7/8
  static constexpr int kType = 7, kSubtype = 8;
  QString table;
  double pot = 0;
  static Parsed<TablePot> parse(QByteArrayView payload);
};

struct TableBetShown {  // 7/9
  static constexpr int kType = 7, kSubtype = 9;
  QString table;
  double amount = 0;
  QString nick;
  QString action;
  static Parsed<TableBetShown> parse(QByteArrayView payload);
};

struct TableFolded {  // 7/10
  static constexpr int kType = 7, kSubtype = 10;
  QString table, nick;
  static Parsed<TableFolded> parse(QByteArrayView payload);
};

struct TableNewHand {  // 7/11
  static constexpr int kType = 7, kSubtype = 11;
  QString table;
  static Parsed<TableNewHand> parse(QByteArrayView payload);
};

struct TableTurn {  // 7/12
  static constexpr int kType = 7, kSubtype = 12;
  QString table;
  int seat = 0;
  double amount = 0;
  int flag = 0;
  static Parsed<TableTurn> parse(QByteArrayView payload);
};

struct TableCash {  // 7/13: table, (unread), cash, seat
  static constexpr int kType = 7, kSubtype = 13;
  QString table;
  double cash = 0;
  int seat = 0;
  static Parsed<TableCash> parse(QByteArrayView payload);
};

struct TableWinner {  // 7/14
  static constexpr int kType = 7, kSubtype = 14;
  QString table, text;
  static Parsed<TableWinner> parse(QByteArrayView payload);
};

struct TableOutOfCash {  // 7/15: "1" shows the notice, "2" hides it
  static constexpr int kType = 7, kSubtype = 15;
  QString table, code;
  static Parsed<TableOutOfCash> parse(QByteArrayView payload);
};

// The table a message of 7/2, 7/3 or 7/5 to 7/15 names, read alone: a
// message for a table with no window changes nothing, so the rest of it is
// judged only where one is open. None when the payload has no such field.
std::optional<QString> TableNamed(int subtype, QByteArrayView payload);

// 7/16: table, inviter, protected flag, separated by code 0.
struct TableInvitation {
  static constexpr int kType = 7, kSubtype = 16;
  QString table, inviter, protectedFlag;
  bool isProtected() const { return protectedFlag == u"True"; }
  static Parsed<TableInvitation> parse(QByteArrayView payload);
};

}  // namespace in
