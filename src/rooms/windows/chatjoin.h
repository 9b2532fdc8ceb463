#pragma once

#include "connection/inrooms.h"
#include "foundation/windows/skinnable.h"
#include "rooms/roomlist.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class ChatPassword;
class ChatSettings;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class Sender;

// "Channel List.": the rooms the server offers, sorted by a header click,
// joined with a double click or Join (a protected one through the password
// prompt), refreshed, or left for the creation dialog. One window at a
// time; the menu item only hides it, every other way of closing it stores
// its placement and column widths and deletes it.
class ChatJoin : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  static constexpr int kJoinSteps = 25;
  static constexpr int kJoinStepMs = 1;

  struct Services {
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    // A room tab with users: the member is in the room already.
    std::function<bool(const QString &room)> isInRoom;
    // The room window comes forward and says the member is in the room.
    std::function<void(const QString &room)> showAlreadyInRoom;
    // The password prompt the room list shares with the table list.
    std::function<ChatPassword *()> passwordPrompt;
    // The creation dialog, shown with its main-window item checked.
    std::function<void()> openCreate;
  };

  explicit ChatJoin(Services services, QWidget *parent = nullptr);
  ~ChatJoin() override;

  // Replaces every row with the listing's rooms, sorted by the order key in
  // the direction last chosen, and selects the first row.
  void FillRoomList(const in::RoomListing &listing);

  void Join();
  void Create();
  void Refresh();
  void DoSkin() override;

  QTreeWidget *list() const { return m_list; }
  // The rows in the order shown.
  const QList<rooms::RoomListRow> &rows() const { return m_rows; }
  static rooms::RoomIcon rowIcon(const QTreeWidgetItem *row);
  // True while the joining progress runs.
  bool joining() const { return m_joinTimer.isActive(); }
  QString progressText() const;
  int sortColumn() const { return m_sortColumn; }
  bool descending() const { return m_descending; }
  QPushButton *button(const QString &name) const;

 protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void headerClicked(int column);
  void showRows(const QString &keepSelected);
  void setButtonsEnabled(bool enabled);
  void joinStep();
  void fitTopic();

  Services m_s;
  QWidget *m_titleStrip = nullptr;   // Picture2
  QWidget *m_frame = nullptr;        // Picture1
  QWidget *m_buttons = nullptr;      // Picture4
  QWidget *m_progress = nullptr;     // Picture3
  QLabel *m_heading = nullptr;       // Label7
  QLabel *m_progressText = nullptr;  // Label6
  QProgressBar *m_progressBar = nullptr;
  QTreeWidget *m_list = nullptr;      // List1
  QList<QPushButton *> m_buttonList;  // Join, Create, Refresh, Cancel

  QList<rooms::RoomListRow> m_rows;
  bool m_descending = true;
  int m_sortColumn = rooms::kUsersColumn;

  QTimer m_joinTimer;
  int m_joinStep = 0;
  // The row chosen when Join was pressed: a listing that arrives during
  // the progress does not change where the member goes.
  QString m_joinRoom;
  bool m_joinProtected = false;
};
