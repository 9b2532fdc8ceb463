/*
 * Gives window tests a set of table windows fed through the real dispatcher, so that a test speaks
 * in server payloads. A payload goes to the registered table handlers, which call back into the
 * fixture to open, find or refuse tables. What the windows send and play lands in recorders that
 * the tests read and may clear between steps.
 */
#pragma once

// Table windows of one window test, answering for the table handlers as
// the window registry does, with what they send and play recorded.

#include "connection/dispatcher.h"
#include "connection/sender.h"
#include "foundation/clock.h"
#include "foundation/session.h"
#include "poker/windows/frmcards.h"
#include "poker/windows/game.h"
#include "poker/windows/tablehandlers.h"
#include "support/scaledclock.h"
#include "support/temphome.h"

#include <QLocale>
#include <QPointer>

// A seat record as the server writes it.
inline QByteArray seatRecord(const char *nick, int seat, int cash = 500, bool inHand = true) {
  return QByteArray(nick) + '\x02' + QByteArray::number(seat) + '\x02' + QByteArray::number(cash) + '\x02' +
         (inHand ? "True" : "False");
}

inline QByteArray joined(const QList<QByteArray> &parts, char separator) {
  QByteArray out;
  // The separator goes before every part but the first, so an empty list gives empty bytes.
  for (qsizetype i = 0; i < parts.size(); ++i)
    out += (i ? QByteArray(1, separator) : QByteArray()) + parts[i];
  return out;
}

class TestTables : public TableWindows {
 public:
  // The C locale keeps number texts the same on any machine, and registration comes last, once the
  // session is filled in.
  explicit TestTables(const QString &nick) {
    QLocale::setDefault(QLocale::c());
    session.MyNick = nick;
    session.ScrollThreshold = 13;
    registerTableHandlers(dispatcher, *this);
  }
  // The windows hold pointers to the session, sender and cards, so they are deleted before those
  // members go. A window already destroyed reads as null, which delete accepts.
  ~TestTables() override {
    for (const QPointer<Game> &g : std::as_const(windows)) delete g.data();
  }

  Game *OpenTableWindow() override {
    Game::Services s;
    s.session = &session;
    s.sender = &sender;
    s.cards = &cards;
    s.playSound = [this](int e) { sounds.append(e); };
    s.openPrivate = [this](const QString &nick) { privates.append(nick); };
    s.isBuddy = [this](const QString &nick) { return buddies.contains(nick, Qt::CaseInsensitive); };
    auto *g = new Game(s);
    windows.append(g);
    return g;
  }
  QList<Game *> FindTableWindow(const QString &table) const override {
    QList<Game *> found;
    for (Game *g : loadedTables())
      if (g->isNamed(table)) found.append(g);
    return found;
  }
  // Closed windows can still exist, so both the pointer and the closed state are checked.
  QList<Game *> loadedTables() const override {
    QList<Game *> open;
    for (const QPointer<Game> &g : windows)
      if (g && !g->closed()) open.append(g);
    return open;
  }
  void RefuseTable(const QString &table) override { refused.append(table); }

  void receive(int subtype, const QByteArray &payload) {
    dispatcher.DispatchServerPacket(7, subtype, payload);
  }
  // Opens `table` with these seats; the newest window.
  Game *open(const char *table, const QList<QByteArray> &seats, int turnSeat = 0, int pot = 0) {
    receive(1, joined({table, "A friendly game", joined(seats, '\x03'), "0", QByteArray::number(pot),
                       QByteArray::number(turnSeat)},
                      '\x01'));
    // This is the last window ever added, so if the payload opened none, an earlier one is
    // returned.
    return windows.isEmpty() ? nullptr : windows.last().data();
  }
  // The list holds a 1 for each match, so its size is the count.
  QList<int> sent(int type, int subtype) const {
    QList<int> n;
    for (const OutMessage &m : sender.sent)
      if (m.type == type && m.subtype == subtype) n.append(1);
    return n;
  }
  void say(const char *table, const char *nick, const QByteArray &text) {
    receive(5, QByteArray(table) + '\x01' + nick + '\x01' + text);
  }

  TempHome home;
  Session session;
  RecordingSender sender;
  Dispatcher dispatcher;
  frmCards cards;
  QList<int> sounds;
  QStringList privates;
  QStringList buddies;
  QList<QPointer<Game>> windows;
  QStringList refused;
};
