/*
 * Runs one Hold'em table as a state machine without a clock. startHand deals and posts the blinds;
 * after that advance alone decides what comes next: prompt a player who owes a decision, close the
 * round and deal, or end the hand through winByFold or showdown, which both finish in finishHand.
 * act and leave change a player's state first and then call advance. Each Player keeps roundBet
 * for this round and committed for the whole hand; the pot is worked out from these and
 * m_deadMoney rather than stored.
 */
#include "pokerengine.h"

#include "handvalue.h"
#include "poker/besthand.h"
#include "poker/blinds.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Amounts travel as plain whole numbers.
QString amount(double v) {
  // QString::number on a double keeps six significant digits by default, so 1234567 would read
  // 1.23457e+06; going through an integer keeps them all.
  return QString::number(static_cast<qint64>(std::llround(v)));
}

}  // namespace

PokerEngine::PokerEngine(QString name, QString description, QString password, quint32 seed, Sink sink)
    : m_name(std::move(name)),
      m_description(std::move(description)),
      m_password(std::move(password)),
      m_sink(std::move(sink)),
      m_rng(seed) {}

int PokerEngine::playerCount() const {
  return static_cast<int>(
      std::count_if(m_seats.begin(), m_seats.end(), [](const auto &p) { return p.has_value(); }));
}

PokerEngine::Player *PokerEngine::find(const QString &nick) {
  // Case is ignored, so two nicks that differ only in case can't both sit. The pointer leads into
  // m_seats and is dead once leave resets that seat.
  for (auto &p : m_seats)
    if (p && p->nick.compare(nick, Qt::CaseInsensitive) == 0) return &*p;
  return nullptr;
}
const PokerEngine::Player *PokerEngine::find(const QString &nick) const {
  return const_cast<PokerEngine *>(this)->find(nick);
}

int PokerEngine::seatOf(const Player &p) const {
  // Compares addresses, so p must be the Player stored in m_seats; a copy would give 0.
  for (int s = 1; s <= kSeats; ++s)
    if (m_seats[s] && &*m_seats[s] == &p) return s;
  return 0;
}

bool PokerEngine::isSeated(const QString &nick) const {
  return find(nick) != nullptr;
}
int PokerEngine::seatOf(const QString &nick) const {
  const Player *p = find(nick);
  return p ? seatOf(*p) : 0;
}
double PokerEngine::cashOf(const QString &nick) const {
  const Player *p = find(nick);
  return p ? p->cash : 0;
}

void PokerEngine::toAll(msg::Id id, const QStringList &fields) {
  const QString payload = fields.join(msg::kField);
  for (const auto &p : m_seats)
    if (p) m_sink(p->nick, id, payload);
}

void PokerEngine::toOne(const QString &nick, msg::Id id, const QStringList &fields) {
  m_sink(nick, id, fields.join(msg::kField));
}

QString PokerEngine::seatRecord(int seat) const {
  // The seat must be taken, as the optional is read unchecked. The flag tells whether the player
  // still holds a live hand, so it is False for everyone between hands.
  const Player &p = *m_seats[seat];
  return QStringList{p.nick, QString::number(seat), amount(p.cash), msg::flag(m_running && p.contending())}
      .join(QChar(2));
}

QString PokerEngine::seatList() const {
  QStringList records;
  for (int s = 1; s <= kSeats; ++s)
    if (m_seats[s]) records.append(seatRecord(s));
  return records.join(QChar(3));
}

double PokerEngine::pot() const {
  double total = m_deadMoney;
  // Bets still in front of the seats are left out: committed 30 with roundBet 10 counts as 20.
  // Once collectBets has zeroed every roundBet, the sum is all the money in the hand.
  for (const auto &p : m_seats)
    if (p) total += p->committed - p->roundBet;
  return total;
}

int PokerEngine::nextSeat(int after, const std::function<bool(const Player &)> &test) const {
  for (int k = 1; k <= kSeats; ++k) {
    const int s = poker::seatAfter(after, k);
    if (m_seats[s] && test(*m_seats[s])) return s;
  }
  // No real seat has the number 0, so callers can test the result like a bool.
  return 0;
}

PokerEngine::Join PokerEngine::join(const QString &nick, const QString &password) {
  if (find(nick)) return Join::AlreadySeated;
  if (isProtected() && password != m_password) return Join::WrongPassword;
  int seat = 1;
  while (seat <= kSeats && m_seats[seat]) ++seat;
  if (seat > kSeats) return Join::Full;
  // Filled before the snapshot goes out, so that seatList already holds the newcomer. His inHand
  // starts false, and he takes no part in a running hand until the next startHand.
  m_seats[seat].emplace().nick = nick;
  toOne(nick, msg::out::TableOpened,
        {m_name, m_description, seatList(), QStringLiteral("0"), amount(pot()),
         QString::number(m_running ? m_turn : 0)});
  for (int s = 1; s <= kSeats; ++s)
    if (m_seats[s] && s != seat)
      toOne(m_seats[s]->nick, msg::out::TableSeatUpdate, {seatRecord(seat), m_name});
  return Join::Seated;
}

void PokerEngine::leave(const QString &nick) {
  Player *p = find(nick);
  if (!p) return;
  const int seat = seatOf(*p);
  const bool wasTurn = m_running && m_turn == seat;
  // Has to come before the seat is reset, because fold looks up the seat and sends its record.
  if (m_running && p->contending()) fold(*p);
  if (m_running) {
    m_deadMoney += p->committed;  // what he put in stays in the pot
    // Remembered so that returnUncalled still counts this bet as a match. If he put in 80 and the
    // top bet is 100, only 20 goes back.
    m_leftRoundBet = std::max(m_leftRoundBet, p->roundBet);
  }
  // Destroys *p, so only seat and wasTurn may be used from here on. The one who left gets none of
  // the messages below.
  m_seats[seat].reset();
  toAll(msg::out::TableSeatsRefresh, {seatList(), m_name});
  if (!m_running) return;
  const int contenders = static_cast<int>(
      std::count_if(m_seats.begin(), m_seats.end(), [](const auto &q) { return q && q->contending(); }));
  // If somebody else is to act and at least two hands are live, the prompt already sent still
  // stands and nothing moves.
  if (wasTurn || contenders <= 1) advance();
}

void PokerEngine::say(const QString &nick, const QString &text) {
  if (const Player *p = find(nick)) toAll(msg::out::TableText, {m_name, p->nick, text.left(500)});
}

void PokerEngine::sitOut(const QString &nick, bool out) {
  // Only canDeal and startHand read this flag, so a hand already dealt goes on as before.
  if (Player *p = find(nick)) p->sittingOut = out;
}

void PokerEngine::askCash(const QString &nick) {
  Player *p = find(nick);
  // An all-in player has no cash either, but he is still contending and must wait for the result;
  // a new stake now would let him bet again.
  if (!p || p->cash > 0 || (m_running && p->contending())) return;
  p->cash = kStartCash;
  toAll(msg::out::TableCash, {m_name, p->nick, amount(p->cash), QString::number(seatOf(*p))});
  toOne(p->nick, msg::out::TableOutOfCash, {m_name, QStringLiteral("2")});
}

bool PokerEngine::canDeal() const {
  const auto ready = std::count_if(m_seats.begin(), m_seats.end(),
                                   [](const auto &p) { return p && p->cash > 0 && !p->sittingOut; });
  return !m_running && ready >= 2;
}

QList<int> PokerEngine::shuffledDeck() {
  QList<int> deck;
  // Cards out of range and repeats are dropped, so the deck always holds each of 1 to 52 once. The
  // stacked list serves one hand and is then cleared.
  for (int c : std::as_const(m_stacked))
    if (c >= 1 && c <= 52 && !deck.contains(c)) deck.append(c);
  m_stacked.clear();
  QList<int> rest;
  for (int c = 1; c <= 52; ++c)
    if (!deck.contains(c)) rest.append(c);
  // Fisher-Yates shuffle: bounded(i + 1) gives 0 to i, so a card may also stay in place. Only the
  // cards that were not stacked are mixed.
  for (qsizetype i = rest.size() - 1; i > 0; --i)
    std::swap(rest[i], rest[static_cast<qsizetype>(m_rng.bounded(static_cast<quint32>(i + 1)))]);
  return deck + rest;
}

void PokerEngine::startHand() {
  if (!canDeal()) return;
  const auto ready = [](const Player &p) { return p.cash > 0 && !p.sittingOut; };
  m_dealer = nextSeat(m_dealer, ready);
  poker::SeatsInHand inHand{};
  // Every taken seat is reset, also those not dealt in, or a player sitting out would carry inHand
  // and committed over from an earlier hand.
  for (int s = 1; s <= kSeats; ++s) {
    if (!m_seats[s]) continue;
    Player &p = *m_seats[s];
    p.inHand = inHand[s] = ready(p);
    p.folded = p.acted = false;
    p.roundBet = p.committed = 0;
    p.hole.clear();
  }
  // Set before the seat list is sent, because seatRecord marks players as in only while a hand
  // runs.
  m_running = true;
  m_street = Street::PreFlop;
  m_board.clear();
  m_deadMoney = m_currentBet = m_leftRoundBet = 0;
  m_deck = shuffledDeck();

  toAll(msg::out::TableNewHand, {m_name});
  toAll(msg::out::TableSeatsRefresh, {seatList(), m_name});
  const auto dealtIn = [](const Player &p) { return p.inHand; };
  int little, big;
  if (poker::PlayerCount(inHand) == 2) {
    big = m_dealer;
    little = nextSeat(m_dealer, dealtIn);
  } else {
    little = nextSeat(m_dealer, dealtIn);
    big = nextSeat(little, dealtIn);
  }
  post(little, kLittleBlind, QStringLiteral("Little Blind"));
  post(big, kBigBlind, QStringLiteral("Big Blind"));

  const QList<int> order = poker::SeatsFrom(m_dealer, inHand);
  // One card each per pass, the order stackDeck promises. Eight players and a full board use 21
  // cards, so the deck can't run out.
  for (int pass = 0; pass < 2; ++pass)
    for (int s : order) m_seats[s]->hole.append(m_deck.takeFirst());
  for (int s : order) {
    const Player &p = *m_seats[s];
    toOne(p.nick, msg::out::TableDealt,
          {m_name, QString::number(p.hole[0]), QString::number(p.hole[1]), QStringLiteral("0"),
           QString::number(m_dealer)});
  }
  // advance looks from the seat after m_turn, so the big blind is asked last. Posting leaves acted
  // false, which gives him his turn even when everyone has just called.
  m_turn = big;
  advance();
}

void PokerEngine::put(Player &p, double amount) {
  // Does not check the amount; callers cap it at p.cash so that cash can't go below zero.
  p.cash -= amount;
  p.roundBet += amount;
  p.committed += amount;
}

void PokerEngine::post(int seat, double blind, const QString &text) {
  Player &p = *m_seats[seat];
  put(p, std::min(blind, p.cash));
  // A short big blind must not lower the bet: with 5 posted by the little blind and only 3 by the
  // big one, it stays 5.
  m_currentBet = std::max(m_currentBet, p.roundBet);
  showBet(p, text);
}

void PokerEngine::showBet(const Player &p, const QString &text) {
  toAll(msg::out::TableBetShown, {m_name, amount(p.roundBet), p.nick, text});
  toAll(msg::out::TableCash, {m_name, p.nick, amount(p.cash), QString::number(seatOf(p))});
}

void PokerEngine::fold(Player &p) {
  // roundBet and committed are kept, so the chips stay in the pot and still count when
  // returnUncalled and showdown measure the others.
  p.folded = p.acted = true;
  toAll(msg::out::TableBetShown, {m_name, amount(p.roundBet), p.nick, QStringLiteral("Fold")});
  toAll(msg::out::TableFolded, {m_name, p.nick});
  toAll(msg::out::TableSeatUpdate, {seatRecord(seatOf(p)), m_name});
}

void PokerEngine::act(const QString &nick, const QString &payload) {
  Player *p = find(nick);
  if (!m_running || !p || seatOf(*p) != m_turn) return;
  const QList<QString> f = msg::split(payload, msg::kField);
  const QString code = f.value(0);
  const double toCall = m_currentBet - p->roundBet;
  if (code == QLatin1String("4")) {
    fold(*p);
    advance();
    return;
  }
  double stake = 0;
  if (code == QLatin1String("1")) {
    bool ok = false;
    // The amount is what he adds now, not the total he bets to. Fractions are cut, and the negated
    // test below also turns away NaN.
    const double want = std::floor(f.value(1).toDouble(&ok));
    if (!ok || !(want > 0)) return;
    stake = std::min(want, p->cash);
    // With 10 to match and 5 already in front, adding 3 would reach only 8, so the stake becomes
    // the 5 needed to call. A shorter stack puts in all it has.
    if (p->roundBet + stake <= m_currentBet) stake = std::min(toCall, p->cash);  // no raise: a call
  } else if (code == QLatin1String("2")) {
    stake = std::min(toCall, p->cash);
  } else if (code == QLatin1String("3")) {
    // Ignored without a message; m_turn is unchanged, so the same player can still send a valid
    // action.
    if (toCall > 0) return;
  } else if (code == QLatin1String("5")) {
    stake = p->cash;
  } else {
    return;
  }
  const double before = m_currentBet;
  put(*p, stake);
  p->acted = true;
  const bool raised = p->roundBet > m_currentBet;
  // A raise reopens the round: everyone else has to answer it, while the raiser counts as done. An
  // all-in below the current bet isn't a raise and leaves the bet as it is.
  if (raised) {
    m_currentBet = p->roundBet;
    for (auto &q : m_seats)
      if (q && &*q != p) q->acted = false;
  }
  QString text;
  // Tested first, so a call or raise that takes the last chip is also shown as All In.
  if (stake > 0 && p->cash == 0)
    text = QStringLiteral("All In");
  else if (raised)
    text = before == 0 ? QStringLiteral("Bet") : QStringLiteral("Raise");
  else
    text = stake == 0 ? QStringLiteral("Check") : QStringLiteral("Call");
  showBet(*p, text);
  advance();
}

bool PokerEngine::needsToAct(const Player &p) const {
  if (!p.canAct()) return false;
  // Comes before the acted and alone checks: a player facing a larger all-in must still call or
  // fold, even if nobody else can bet.
  if (p.roundBet < m_currentBet) return true;
  if (p.acted) return false;
  // Alone among players who can still bet, there is nobody to bet against.
  return std::any_of(m_seats.begin(), m_seats.end(),
                     [&](const auto &q) { return q && &*q != &p && q->canAct(); });
}

void PokerEngine::advance() {
  // The search starts behind the seat that acted last, and from the dealer in each later round.
  // With everyone all in no seat qualifies, so the loop deals street after street up to the
  // showdown without a prompt.
  int from = m_turn;
  for (;;) {
    const auto contenders =
        std::count_if(m_seats.begin(), m_seats.end(), [](const auto &q) { return q && q->contending(); });
    if (contenders <= 1) {
      winByFold();
      return;
    }
    if (const int next = nextSeat(from, [this](const Player &p) { return needsToAct(p); })) {
      prompt(next);
      return;
    }
    collectBets();
    if (m_street == Street::River) {
      showdown();
      return;
    }
    dealStreet();
    from = m_dealer;
  }
}

void PokerEngine::prompt(int seat) {
  m_turn = seat;
  const double toCall = m_currentBet - m_seats[seat]->roundBet;
  toAll(msg::out::TableTurn, {m_name, QString::number(seat), amount(toCall), QStringLiteral("1")});
}

void PokerEngine::collectBets() {
  // Must run first, since it compares the roundBet values cleared below.
  returnUncalled();
  for (auto &p : m_seats) {
    if (!p) continue;
    p->roundBet = 0;
    p->acted = false;
  }
  m_currentBet = m_leftRoundBet = 0;
  toAll(msg::out::TablePot, {m_name, amount(pot())});
}

void PokerEngine::returnUncalled() {
  Player *top = nullptr;
  double second = m_leftRoundBet;
  for (auto &p : m_seats) {
    if (!p || !p->inHand) continue;
    // Keeps the two highest bets: 40, 100, 60 ends with top 100 and second 60, so 40 goes back. On
    // a tie second equals the top and nothing is returned. Folded players count too, as their
    // chips did match part of the bet.
    if (!top || p->roundBet > top->roundBet) {
      if (top) second = std::max(second, top->roundBet);
      top = &*p;
    } else {
      second = std::max(second, p->roundBet);
    }
  }
  if (!top || top->roundBet <= second) return;
  const double excess = top->roundBet - second;
  top->roundBet -= excess;
  top->committed -= excess;
  top->cash += excess;
  toAll(msg::out::TableCash, {m_name, top->nick, amount(top->cash), QString::number(seatOf(*top))});
  const QString line = QStringLiteral("$%1 not called goes back to %2.").arg(amount(excess), top->nick);
  for (const auto &p : m_seats)
    if (p) dealerLine(p->nick, line);
}

void PokerEngine::dealerLine(const QString &nick, const QString &text) {
  toOne(nick, msg::out::TableText, {m_name, QLatin1String(kDealer), text});
}

void PokerEngine::dealStreet() {
  QStringList fields{m_name};
  if (m_street == Street::PreFlop) {
    m_street = Street::Flop;
    fields << QStringLiteral("1");
    for (int i = 0; i < 3; ++i) {
      // No card is burnt before a street, so a stacked deck lists the board right after the hole
      // cards.
      m_board.append(m_deck.takeFirst());
      fields << QString::number(m_board.last());
    }
  } else {
    m_street = m_street == Street::Flop ? Street::Turn : Street::River;
    fields << (m_street == Street::Turn ? QStringLiteral("2") : QStringLiteral("3"));
    m_board.append(m_deck.takeFirst());
    fields << QString::number(m_board.last());
  }
  toAll(msg::out::TableBoard, fields);
}

void PokerEngine::winByFold() {
  // Returns the unmatched part first and makes pot() complete. If the little blind of 5 folds to
  // the big blind of 10, 5 goes back and the pot won is 10.
  collectBets();
  const int seat = nextSeat(m_dealer, [](const Player &p) { return p.contending(); });
  if (seat) {
    Player &w = *m_seats[seat];
    const double total = pot();
    w.cash += total;
    toAll(msg::out::TableWinner,
          {m_name, QStringLiteral("%1 wins $%2").arg(w.nick.toHtmlEscaped(), amount(total))});
    toAll(msg::out::TableCash, {m_name, w.nick, amount(w.cash), QString::number(seat)});
  }
  finishHand();
}

void PokerEngine::showdown() {
  // Contenders from the seat after the dealer: odd chips of a split go to
  // the first of them.
  QList<int> contenders;
  QHash<int, HandValue> value;
  for (int k = 1; k <= kSeats; ++k) {
    const int s = poker::seatAfter(m_dealer, k);
    if (!m_seats[s] || !m_seats[s]->contending()) continue;
    contenders.append(s);
    value[s] = HandValue::best(m_seats[s]->hole + m_board);
  }
  QList<double> levels;
  for (int s : contenders) levels.append(m_seats[s]->committed);
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

  // One pot per level of what the contenders put in: the main pot first,
  // then the side pots of those who put in more.
  double previous = 0;
  // Contenders with 50, 100 and 100 in, a folded player with 20 and 10 of dead money give levels
  // 50 and 100. The main pot is 10 + 20 + 3 * 50 = 180 for all three; the side pot is 2 * 50 = 100
  // for the two who put in 100.
  for (qsizetype i = 0; i < levels.size(); ++i) {
    const double level = levels[i];
    const bool last = i + 1 == levels.size();
    double total = i == 0 ? m_deadMoney : 0;
    for (const auto &p : m_seats) {
      if (!p) continue;
      const double above = std::max(0.0, p->committed - previous);
      // The last pot takes everything above the previous level, so chips of a folded player beyond
      // the highest contender's level are not lost.
      total += last ? above : std::min(above, level - previous);
    }
    previous = level;
    if (total <= 0) continue;
    QList<int> eligible;
    // Never empty, because each level is some contender's own committed; the division by
    // winners.size() relies on that.
    for (int s : contenders)
      if (m_seats[s]->committed >= level) eligible.append(s);
    HandValue top;
    for (int s : eligible) top = std::max(top, value[s]);
    QList<int> winners;
    QStringList names;
    for (int s : eligible) {
      if (value[s] != top) continue;
      winners.append(s);
      names.append(m_seats[s]->nick.toHtmlEscaped());
    }
    // 101 split two ways gives a share of 50 with 1 odd, so the first winner gets 51 and the
    // second 50. With whole amounts odd is below the number of winners, and one extra chip each is
    // enough.
    const double share = std::floor(total / winners.size());
    double odd = total - share * winners.size();
    for (int s : winners) {
      m_seats[s]->cash += share + (odd > 0 ? 1 : 0);
      odd -= 1;
    }
    // The winners tie, so the first one's cards name the hand for all. The texts below fill their
    // places with a single arg call, so a "%2" inside a nick isn't replaced in turn.
    const QString hand = poker::BestHand(m_seats[winners[0]]->hole + m_board);
    QString text = winners.size() == 1
                       ? QStringLiteral("%1 wins $%2 with %3").arg(names[0], amount(total), hand)
                       : QStringLiteral("%1 and %2 split $%3 with %4")
                             .arg(names.first(names.size() - 1).join(QStringLiteral(", ")), names.last(),
                                  amount(total), hand);
    if (i > 0) text.prepend(QStringLiteral("Side pot: "));
    toAll(msg::out::TableWinner, {m_name, text});
  }
  for (int s = 1; s <= kSeats; ++s)
    if (m_seats[s] && m_seats[s]->inHand)
      toAll(msg::out::TableCash, {m_name, m_seats[s]->nick, amount(m_seats[s]->cash), QString::number(s)});
  finishHand();
}

void PokerEngine::finishHand() {
  m_running = false;
  // m_dealer is kept, as the next startHand moves on from it.
  m_turn = 0;
  m_deadMoney = 0;
  for (auto &p : m_seats) {
    if (!p) continue;
    p->roundBet = p->committed = 0;
    if (p->cash <= 0) toOne(p->nick, msg::out::TableOutOfCash, {m_name, QStringLiteral("1")});
  }
}
