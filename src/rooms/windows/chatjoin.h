#pragma once

#include "connection/inrooms.h"
#include "rooms/roomlist.h"
#include "rooms/windows/listdialog.h"

#include <functional>

class ChatPassword;
class ChatSettings;
class JoinRequests;
class Sender;

// "Channel List.": the rooms the server offers, sorted by a header click,
// joined with a double click or Join (a protected one through the password
// prompt), refreshed, or left for the creation dialog. One window at a
// time; the menu item only hides it, every other way of closing it stores
// its placement and column widths and deletes it.
class ChatJoin : public ListDialog {
  Q_OBJECT
 public:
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
    // The joins the member asked for: from the member's click on, what he
    // types in the list goes to the room asked for.
    JoinRequests *joins = nullptr;
  };

  explicit ChatJoin(Services services, QWidget *parent = nullptr);
  ~ChatJoin() override;

  // Replaces every row with the listing's rooms, sorted by the order key in
  // the direction last chosen, and selects the first row.
  void FillRoomList(const in::RoomListing &listing);

  void Join() override;
  void Create() override;

  int rowCount() const override { return m_rows.size(); }
  QString cellText(int row, int column) const override;
  rooms::RoomIcon rowIcon(int row) const;
  int sortColumn() const { return m_sortColumn; }
  bool descending() const { return m_descending; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  QIcon rowPicture(int row) const override;
  void clearRows() override { m_rows.clear(); }
  void headerClicked(int column) override;
  void requestList() override;
  void finishJoin() override;

 private:
  void showSortIndicator();

  Services m_s;
  rooms::RoomRows m_rows;  // in the order shown
  bool m_descending = true;
  int m_sortColumn = rooms::kUsersColumn;

  // The row chosen when Join was pressed: a listing that arrives during
  // the progress does not change where the member goes.
  QString m_joinRoom;
  bool m_joinProtected = false;
};
