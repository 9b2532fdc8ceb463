#pragma once

#include "hub.h"
#include "pokerengine.h"
#include "router.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <memory>

// The poker tables: creation, the table list, joining and leaving, and the
// game messages of each table's engine. A new hand starts a pause after the
// last one ends (the winner shows meanwhile) once two players can play.
class TableService {
 public:
  struct Config {
    quint32 seed = 0;  // 0: a new random deck order every run
    int handPauseMs = 4000;
  };

  TableService(Hub &hub, Config config) : m_hub(hub), m_config(config) {}
  void install(Router &router);

  // Frees every seat of a member (log-off, lost link).
  void leaveAll(StandinClient &c);

  PokerEngine *table(const QString &name) const;

 private:
  struct Table {
    std::unique_ptr<PokerEngine> engine;
    std::unique_ptr<QTimer> nextHand;
  };

  void list(StandinClient &c);
  void create(StandinClient &c, const QString &payload);
  void join(StandinClient &c, const QString &payload);
  void leave(StandinClient &c, const QString &name);
  void invite(StandinClient &c, const QString &payload);
  // A message of the one table the member sits at (the client names none).
  void atTable(StandinClient &c, const std::function<void(PokerEngine &)> &step);
  void seat(StandinClient &c, Table &t, const QString &password);
  // After every change: a hand to start later, or an empty table to drop.
  void settle(Table &t);

  Table *find(const QString &name) const;

  Hub &m_hub;
  Config m_config;
  QList<std::shared_ptr<Table>> m_tables;
  quint32 m_created = 0;
};
