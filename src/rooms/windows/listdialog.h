#pragma once

#include "foundation/chatsettings.h"
#include "foundation/windows/skinnable.h"

#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class QIcon;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

// The dialog the room list and the table list share: what the server
// offers in a list sorted by a header click, joined with a double click,
// Enter on a row or Join after a short progress shown in the list's place,
// refreshed, or left for the creation dialog. Every way of closing it stores
// its placement and column widths; the subclass decides what a row means.
// The subclass keeps the rows and the list reads them as it shows them: a
// row costs what its record holds, not a copy of every cell with its own
// item.
class ListDialog : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kJoinSteps = 25;
  static constexpr int kJoinStepMs = 1;

  struct Look {
    QString objectName;
    QString title;     // the caption and the title strip's text
    QString joining;   // the progress panel's heading
    QString waitText;  // its text before the first join
    QStringList headers;
    QList<int> columnWidths;  // pixels, one per column
    int nameColumn = 1;       // a row is joined by the text of this column
    int hiddenColumn = 0;     // the sort key, never shown
    int fillColumn = 0;       // takes the width the others leave in the list
    ChatSettings::ColumnList widthsKey = ChatSettings::ColumnList::Join;
    QSize size;
    QSize progressSize;
    bool lastColumnStretches = true;
  };

  ~ListDialog() override;

  void DoSkin() override;

  QTreeView *list() const { return m_list; }
  // The rows in the order shown.
  virtual int rowCount() const = 0;
  // What the cell of `column` in the row shown at `row` reads.
  virtual QString cellText(int row, int column) const = 0;
  // The row chosen (-1 for none), and choosing one.
  int currentRow() const;
  void setCurrentRow(int row);
  // The first row whose name is `name`, letter case aside; -1 for none.
  int findRow(const QString &name) const;
  // True while the joining progress runs.
  bool joining() const { return m_joinTimer.isActive(); }
  QString progressText() const;
  QPushButton *button(const QString &name) const;

  void Refresh();
  virtual void Join() = 0;
  virtual void Create() = 0;

 protected:
  ListDialog(const Look &look, ChatSettings *settings, QWidget *parent);

  // The list's place: its placement and column widths, for the next opening.
  void saveLayout();
  // The progress runs in the list's place, then `finishJoin` sends the join
  // and the dialog closes.
  void startJoin();
  void stopJoin() { m_joinTimer.stop(); }
  // Called from `finishJoin` once the join went out: the dialog keeps the
  // keyboard until the place's window takes it, and closes then (see
  // CloseOnceKeyboardMoves). Otherwise it closes at once.
  void handKeyboardOver();

  // The small picture at the start of the row shown at `row`.
  virtual QIcon rowPicture(int row) const = 0;
  // The rows change between these two, and the view shows them anew with
  // the row at `current` chosen (none for -1).
  void rowsChanging();
  void rowsChanged(int current);
  // Refresh empties the list, between rowsChanging and rowsChanged.
  virtual void clearRows() = 0;

  virtual void headerClicked(int column) = 0;
  // Asks the server for the list; its rows come with the answer.
  virtual void requestList() = 0;
  // Sends the join the progress was for.
  virtual void finishJoin() = 0;

  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void setButtonsEnabled(bool enabled);
  // Join, for a double click or Enter on the row shown at `row` when it
  // names something.
  void joinRow(int row);
  void joinStep();
  void fitFillColumn();
  // A tree view lays out every row it is given, shown or not: a hidden list
  // gives it none, and keeps the chosen row and the scroll place itself.
  void reveal();
  void conceal();

  Look m_look;
  ChatSettings *m_settings;
  QWidget *m_titleStrip = nullptr;   // Picture2
  QWidget *m_frame = nullptr;        // Picture1
  QWidget *m_buttons = nullptr;      // Picture4
  QWidget *m_progress = nullptr;     // Picture3
  QLabel *m_heading = nullptr;       // Label7
  QLabel *m_progressText = nullptr;  // Label6
  QProgressBar *m_progressBar = nullptr;
  class Rows;
  Rows *m_rows = nullptr;
  QTreeView *m_list = nullptr;        // List1
  QList<QPushButton *> m_buttonList;  // Join, Create, Refresh, Cancel
  QTimer m_joinTimer;
  int m_joinStep = 0;
  bool m_handedOver = false;
  bool m_revealed = false;
  int m_hiddenCurrent = -1;
  int m_hiddenScroll = 0;
};
