#pragma once

#include "connection/inmail.h"
#include "foundation/newestkept.h"
#include "foundation/packedtexts.h"
#include "foundation/windows/skinnable.h"
#include "mainwindow/searchrules.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class ChatSettings;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class IdRows;
class QTreeView;
class Sender;

// "Tavemo Member Search.": looks members up by one profile field and lists
// who matches. Closing destroys it; the login steps and the results make it
// again, hidden.
class ChatSearch : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // Whether a nick is in the member's buddy list; an empty check counts
  // nobody as a buddy.
  using BuddyCheck = std::function<bool(const QString &)>;

  ChatSearch(ChatSettings *settings, Sender *sender, BuddyCheck isBuddy, QWidget *parent = nullptr);
  ~ChatSearch() override;

  void DoSkin() override;
  // The Search button and the list follow the login; the status goes idle.
  void SetSearchOnline(bool online);
  // Adds the members found (the list is emptied when a search starts) and,
  // for a `complete` answer, says the search is done with the rows' count.
  // Returns how many results the list let go to keep within its bounds.
  int ShowSearchResults(const QList<in::SearchResultList::Member> &members, bool complete = true);
  // The Search button, or Enter in the value box.
  void Search();

  QString statusText() const;
  QTreeView *results() const { return m_list; }
  QComboBox *fieldBox() const { return m_field; }
  QLineEdit *valueBox() const { return m_value; }
  QPushButton *searchButton() const { return m_searchButton; }
  QMenu *rowMenu() const { return m_rowMenu; }
  int sortColumn() const { return m_sortColumn; }
  Qt::SortOrder sortOrder() const { return m_sortOrder; }
  // Prepares the row menu for the current row, as a right click does;
  // false when there is no row to act on.
  bool prepareRowMenu();

 Q_SIGNALS:
  // "Send Tavemo Mail..": compose a mail to this member.
  void mailToRequested(const QString &nick);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void headerClicked(int column);
  void addBuddy();
  void launchWebsite();
  bool isBuddy(const QString &nick) const;
  // A result's field, by the result's id.
  QString textOf(quint64 id, int column) const;
  // Whether the result `a` belongs above `b` in the order chosen.
  bool before(quint64 a, quint64 b) const;
  // The row chosen, or -1.
  int currentRow() const;

  ChatSettings *m_settings;
  Sender *m_sender;
  BuddyCheck m_isBuddy;
  QWidget *m_frame;             // Picture1
  QWidget *m_titleStrip;        // Picture2
  QWidget *m_panel;             // Picture4
  QLabel *m_status;             // Label7
  QLabel *m_findLabel;          // lbltitle
  QLabel *m_equals;             // Label1
  QComboBox *m_field;           // Combo1
  QLineEdit *m_value;           // Text1
  QPushButton *m_searchButton;  // XPButton4
  QTreeView *m_list;            // List1
  IdRows *m_rows;
  QMenu *m_rowMenu;     // mnuright
  QAction *m_launch;    // mnulaunch
  QAction *m_sendMail;  // mnusendmail
  QAction *m_add;       // mnuadd
  QTimer m_timer;       // Timer1
  NewestKept m_kept{search::kMostResults, search::kMostResultText};
  // The fields of the results kept, in the order they came, packed; the
  // first is the result of id m_firstId.
  PackedTexts m_texts;
  quint64 m_firstId = 0;
  int m_sortColumn = 0;
  Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
};
