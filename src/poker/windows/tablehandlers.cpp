#include "poker/windows/tablehandlers.h"

#include "connection/dispatcher.h"
#include "connection/inpoker.h"
#include "poker/cards.h"
#include "poker/tableopening.h"
#include "poker/windows/game.h"
#include "poker/windows/tablechat.h"
#include "rooms/windows/jointypeahead.h"

#include <QLineEdit>
#include <QPointer>

namespace {

// Applies `step` to every open window of `table`, looked up for this
// message; a window that closed meanwhile is skipped.
template <typename F>
void eachWindow(const TableWindows &windows, const QString &table, F step) {
  QList<QPointer<Game>> found;
  for (Game *g : windows.FindTableWindow(table)) found.append(g);
  for (const QPointer<Game> &g : std::as_const(found))
    if (g) step(*g);
}

StepResult outOfRange(qint64 value) {
  return Failure::outOfRange(QString::number(value));
}

// Registers `f` for a message that names a table. A message for a table
// with no window changes nothing, so it is dropped before the rest of it
// is judged; one that names no table at all is judged as it is.
template <typename Msg, typename F>
void onTable(Dispatcher &d, const TableWindows *w, F f) {
  d.on<Msg>(std::move(f), [w](QByteArrayView payload) {
    const auto table = in::TableNamed(Msg::kSubtype, payload);
    return !table || !w->FindTableWindow(*table).isEmpty();
  });
}

}  // namespace

void registerTableHandlers(Dispatcher &d, TableWindows &windows) {
  TableWindows *w = &windows;
  d.on<in::TableOpened>([w](const in::TableOpened &m) {
    const QList<Game *> open = w->FindTableWindow(m.table);
    switch (poker::JudgeTableOpened(!open.isEmpty(), static_cast<int>(w->loadedTables().size()))) {
      case poker::TableOpening::Update:
        open.first()->OpenTable(m);
        return;
      case poker::TableOpening::Open:
        if (Game *g = w->OpenTableWindow()) {
          // A table the server seats the member at comes forward; one the
          // member asked for and typed on past opens quietly.
          JoinTypeAhead *keys = w->tableTypeAhead();
          const bool quiet = keys && keys->entry(JoinPlace::Table, m.table, JoinTypeAhead::Entry::Forward) ==
                                         JoinTypeAhead::Entry::Quiet;
          g->OpenTable(m, quiet);
          if (keys) keys->entered(JoinPlace::Table, m.table, g->chat()->input());
        }
        return;
      case poker::TableOpening::Refuse:
        w->RefuseTable(m.table);
        return;
    }
  });
  onTable<in::TableSeatUpdate>(d, w, [w](const in::TableSeatUpdate &m) {
    eachWindow(*w, m.table, [&](Game &g) { g.UpdateSeats(m.seats); });
  });
  onTable<in::TableSeatsRefresh>(d, w, [w](const in::TableSeatsRefresh &m) {
    eachWindow(*w, m.table, [&](Game &g) { g.RefreshSeats(m.seats); });
  });
  onTable<in::TableText>(d, w, [w](const in::TableText &m) {
    eachWindow(*w, m.table, [&](Game &g) { g.AddChat(m.nick, m.text); });
  });
  // A deal that cannot be dealt (cards outside the deck, a dealer outside
  // the table) stops there without a trace.
  onTable<in::TableDealt>(d, w, [w](const in::TableDealt &m) {
    if (!m.deal) return;
    const auto card1 = poker::cardFromWire(m.deal->card1);
    const auto card2 = poker::cardFromWire(m.deal->card2);
    const auto dealer = poker::seatFromWire(m.deal->dealerSeat);
    if (!card1 || !card2 || !dealer) return;
    eachWindow(*w, m.table, [&](Game &g) { g.Deal(*card1, *card2, *dealer); });
  });
  onTable<in::TableBoard>(d, w, [w](const in::TableBoard &m) -> StepResult {
    QList<int> cards;
    for (int c : m.cards) {
      const auto card = poker::cardFromWire(c);
      if (!card) return outOfRange(c);
      cards.append(*card);
    }
    if (m.stage == u"1" && cards.size() == 3) {
      eachWindow(*w, m.table, [&](Game &g) { g.flop1(cards[0], cards[1], cards[2]); });
    } else if (m.stage == u"2" && cards.size() == 1) {
      eachWindow(*w, m.table, [&](Game &g) { g.flop2(cards[0]); });
    } else if (m.stage == u"3" && cards.size() == 1) {
      eachWindow(*w, m.table, [&](Game &g) { g.flop3(cards[0]); });
    }
    return std::nullopt;
  });
  onTable<in::TablePot>(
      d, w, [w](const in::TablePot &m) { eachWindow(*w, m.table, [&](Game &g) { g.DrawPot(m.pot); }); });
  onTable<in::TableBetShown>(d, w, [w](const in::TableBetShown &m) {
    eachWindow(*w, m.table, [&](Game &g) { g.DrawBet(m.amount, m.nick, m.action); });
  });
  onTable<in::TableFolded>(
      d, w, [w](const in::TableFolded &m) { eachWindow(*w, m.table, [&](Game &g) { g.Fold(m.nick); }); });
  onTable<in::TableNewHand>(
      d, w, [w](const in::TableNewHand &m) { eachWindow(*w, m.table, [&](Game &g) { g.NewGame(); }); });
  onTable<in::TableTurn>(d, w, [w](const in::TableTurn &m) -> StepResult {
    if (m.seat != -1 && !poker::isSeatNumber(m.seat)) return outOfRange(m.seat);
    eachWindow(*w, m.table, [&](Game &g) { g.UpdateTurn(m.seat, m.amount, m.flag); });
    return std::nullopt;
  });
  onTable<in::TableCash>(d, w, [w](const in::TableCash &m) {
    eachWindow(*w, m.table, [&](Game &g) { g.UpdateCash(m.seat, m.cash); });
  });
  onTable<in::TableWinner>(d, w, [w](const in::TableWinner &m) {
    eachWindow(*w, m.table, [&](Game &g) { g.ShowWinner(m.text); });
  });
  onTable<in::TableOutOfCash>(d, w, [w](const in::TableOutOfCash &m) {
    eachWindow(*w, m.table, [&](Game &g) { g.OutofCash(m.code); });
  });
}
