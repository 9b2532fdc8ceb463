#pragma once

#include "app/windowfamily.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class Game;
class TableLobby;
class frmCards;

// The poker tables, one window per table found by table name, the card
// pictures they share, and the lobby's table list, creation dialog and
// invitation prompts.
class PokerFamily : public WindowFamily {
 public:
  PokerFamily(WindowRegistry &windows, WindowKeeper &keeper);
  ~PokerFamily() override;

  Game *OpenTableWindow();
  QList<Game *> FindTableWindow(const QString &table) const;
  QList<Game *> loadedTables() const;
  void RefuseTable(const QString &table);
  // Each table window closes as the member would close it (it leaves the table).
  void closeAllTables();
  // The table name of the first open table window, or empty.
  QString openTableName() const;
  // The card pictures, drawn on first use.
  const frmCards *cardStore();
  // The table list, the creation dialog and the invitation prompts.
  TableLobby *tableLobby();
  // At the end, before the registry deletes its windows.
  void dropLobby();

 private:
  QList<QPointer<Game>> m_tables;  // in the order they opened
  std::unique_ptr<frmCards> m_cards;
  std::unique_ptr<TableLobby> m_lobby;
};
