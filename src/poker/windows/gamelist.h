#pragma once

#include "connection/inpoker.h"
#include "poker/tablelistrow.h"
#include "rooms/windows/listdialog.h"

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

  int rowCount() const override { return static_cast<int>(m_rows.size()); }
  QString cellText(int row, int column) const override;
  // The small picture of a row (1 open, 2 protected, 3 full).
  int rowIcon(int row) const;

  void Join() override;
  void Create() override;

 protected:
  void closeEvent(QCloseEvent *event) override;
  QIcon rowPicture(int row) const override;
  void clearRows() override { m_rows.clear(); }
  void headerClicked(int column) override;
  void requestList() override;
  void finishJoin() override;

 private:
  // `rows` sorted as the list is sorted.
  void sortRows(QList<poker::TableListEntry> &rows) const;

  TableLobby &m_lobby;
  poker::TableRows m_rows;  // in the order shown
  Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
  int m_sortColumn = 0;

  QString m_joinTable;
  bool m_joinProtected = false;
  bool m_closedWhileJoining = false;
};
