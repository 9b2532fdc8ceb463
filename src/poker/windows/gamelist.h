#pragma once

#include "connection/inpoker.h"
#include "foundation/windows/skinnable.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TableLobby;

// "Tavemo Texas Hold'em Tables": the tables the server offers, sorted by a
// header click, joined with a double click or Join (a protected one through
// the password prompt), refreshed, or left for the creation dialog. One
// window for the run; the menu item hides it, every other way of closing
// it stores its placement and column widths and deletes it.
class gameList : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kColumns = 4;
  static constexpr int kJoinSteps = 25;
  static constexpr int kJoinStepMs = 1;

  explicit gameList(TableLobby &lobby, QWidget *parent = nullptr);
  ~gameList() override;

  // Replaces every row with the listing's tables, sorted as the list is.
  void FillTableList(const QList<in::TableListing::Row> &rows);

  void DoSkin() override;

  QTreeWidget *list() const { return m_list; }
  // The small picture of a row (1 open, 2 protected, 3 full).
  static int rowIcon(const QTreeWidgetItem *row);
  // True while the joining progress runs.
  bool joining() const { return m_joinTimer.isActive(); }
  QString progressText() const;

  void Refresh();
  void Join();
  void Create();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void headerClicked(int column);
  void setButtonsEnabled(bool enabled);
  void joinStep();
  void fitDescription();

  TableLobby &m_lobby;
  QWidget *m_titleStrip = nullptr;   // Picture2
  QWidget *m_frame = nullptr;        // Picture1
  QWidget *m_buttons = nullptr;      // Picture4
  QWidget *m_progress = nullptr;     // Picture3
  QLabel *m_heading = nullptr;       // Label7
  QLabel *m_progressText = nullptr;  // Label6
  QProgressBar *m_progressBar = nullptr;
  QTreeWidget *m_list = nullptr;      // List1
  QList<QPushButton *> m_buttonList;  // Join, Create, Refresh, Cancel

  Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
  int m_sortColumn = 0;

  QTimer m_joinTimer;
  int m_joinStep = 0;
  QString m_joinTable;
  bool m_joinProtected = false;
  bool m_closedWhileJoining = false;
};
