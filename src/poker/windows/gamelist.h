#pragma once

#include "connection/inpoker.h"
#include "rooms/windows/listdialog.h"

class QTreeWidgetItem;
class TableLobby;

// "Tavemo Texas Hold'em Tables": the tables the server offers, sorted by a
// header click, joined with a double click or Join (a protected one through
// the password prompt), refreshed, or left for the creation dialog. One
// window for the run; the menu item hides it, every other way of closing
// it stores its placement and column widths and deletes it.
class gameList : public ListDialog {
  Q_OBJECT
 public:
  static constexpr int kColumns = 4;

  explicit gameList(TableLobby &lobby, QWidget *parent = nullptr);
  ~gameList() override;

  // Replaces every row with the listing's tables, sorted as the list is.
  void FillTableList(const QList<in::TableListing::Row> &rows);

  // The small picture of a row (1 open, 2 protected, 3 full).
  static int rowIcon(const QTreeWidgetItem *row);

  void Join() override;
  void Create() override;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void headerClicked(int column) override;
  void requestList() override;
  void finishJoin() override;

 private:
  TableLobby &m_lobby;
  Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
  int m_sortColumn = 0;

  QString m_joinTable;
  bool m_joinProtected = false;
  bool m_closedWhileJoining = false;
};
