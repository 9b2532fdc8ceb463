#pragma once

#include "protocol.h"

#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// One Texas Hold'em table: seats, a seeded deck, blinds, four betting
// rounds, the showdown with side pots, sitting out and leaving. It keeps no
// timers and no sockets: every message it has for a member goes to `Sink`,
// and the owner starts each hand when it sees fit.
//
// Heads-up the dealer posts the big blind and the other player the little
// blind, as the client's markers show it; the little blind acts first in
// every round. A bet or raise may be any whole amount from 1 up, as the
// raise menu offers fractions of the stack; what nobody matched goes back
// to its owner when the round ends.
class PokerEngine {
 public:
  static constexpr double kStartCash = 1000;
  static constexpr double kLittleBlind = 5;
  static constexpr double kBigBlind = 10;
  static constexpr int kSeats = 8;
  // The name table lines of the engine's own come under.
  static constexpr const char *kDealer = "Dealer";

  using Sink = std::function<void(const QString &nick, msg::Id id, const QString &payload)>;

  PokerEngine(QString name, QString description, QString password, quint32 seed, Sink sink);

  const QString &name() const { return m_name; }
  const QString &description() const { return m_description; }
  bool isProtected() const { return !m_password.isEmpty(); }
  int playerCount() const;
  bool isSeated(const QString &nick) const;
  int seatOf(const QString &nick) const;  // 0 when not seated
  double cashOf(const QString &nick) const;

  enum class Join { Seated, Full, AlreadySeated, WrongPassword };
  // Seats the member at the first free seat and sends the table snapshot.
  Join join(const QString &nick, const QString &password);
  // Folds a hand still in play and frees the seat.
  void leave(const QString &nick);
  void say(const QString &nick, const QString &text);
  // A betting action: "1"<1>amount, "2" call, "3" check, "4" fold,
  // "5"<1>"ALLIN". Anything out of turn or out of the rules is ignored.
  void act(const QString &nick, const QString &payload);
  void sitOut(const QString &nick, bool out);
  // A member without cash gets a new stake.
  void askCash(const QString &nick);

  bool handRunning() const { return m_running; }
  // Two or more players with cash who do not sit out, and no hand running.
  bool canDeal() const;
  void startHand();
  int dealerSeat() const { return m_dealer; }
  int turnSeat() const { return m_turn; }

  // The next deck starts with these cards, in dealing order: the first
  // hole card of each player from the seat after the dealer, then the
  // second ones, then the flop, turn and river.
  void stackDeck(const QList<int> &top) { m_stacked = top; }
  // A seated member's cash between hands, for scripted games.
  void setCash(const QString &nick, double cash) {
    if (Player *p = find(nick); p && !m_running) p->cash = cash;
  }

 private:
  struct Player {
    QString nick;
    double cash = kStartCash;
    bool sittingOut = false;
    // This hand:
    bool inHand = false;
    bool folded = false;
    bool acted = false;
    double roundBet = 0;   // in front of the seat this round
    double committed = 0;  // put in this hand, rounds before included
    QList<int> hole;
    bool contending() const { return inHand && !folded; }
    bool canAct() const { return contending() && cash > 0; }
  };
  enum class Street { PreFlop, Flop, Turn, River };

  Player *find(const QString &nick);
  const Player *find(const QString &nick) const;
  int seatOf(const Player &p) const;

  void toAll(msg::Id id, const QStringList &fields);
  void toOne(const QString &nick, msg::Id id, const QStringList &fields);
  QString seatRecord(int seat) const;
  QString seatList() const;
  double pot() const;  // what was collected from earlier rounds

  QList<int> shuffledDeck();
  int nextSeat(int after, const std::function<bool(const Player &)> &test) const;
  void post(int seat, double blind, const QString &text);
  void put(Player &p, double amount);
  void showBet(const Player &p, const QString &text);
  void fold(Player &p);

  bool needsToAct(const Player &p) const;
  void advance();
  void prompt(int seat);
  // Ends a betting round: what one player put in beyond everyone else goes
  // back to him, the rest into the pot.
  void collectBets();
  void returnUncalled();
  void dealerLine(const QString &nick, const QString &text);
  void dealStreet();
  void showdown();
  void winByFold();
  void finishHand();

  QString m_name, m_description, m_password;
  Sink m_sink;
  QRandomGenerator m_rng;
  std::array<std::optional<Player>, kSeats + 1> m_seats;  // index 0 unused

  bool m_running = false;
  Street m_street = Street::PreFlop;
  int m_dealer = 0;
  int m_turn = 0;
  double m_currentBet = 0;
  double m_leftRoundBet = 0;  // the most a player who left put in this round
  double m_deadMoney = 0;     // left behind by players who left mid-hand
  QList<int> m_deck;
  QList<int> m_board;
  QList<int> m_stacked;
};
