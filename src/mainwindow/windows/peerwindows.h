#pragma once

#include <QString>

class ChatBuddylistTooltip;
class QWidget;

// The windows a main-window menu item opens and closes.
enum class ToolWindow {
  News,
  Help,
  About,
  ChangePassword,
  FormatNick,
  AccountDetails,
  MemberSearch,
  CreateRoom,
  CreateTable,
  Config,
  Console,
  EditProfile,
  BuddyEditor,
  RoomList,
  TableList,
  Mail,
  NewAway,
};

// The program's other windows as the main window reaches them; the window
// registry answers. A kind the program does not have yet gives null.
class PeerWindows {
 public:
  virtual ~PeerWindows() = default;
  // The loaded window of `kind`, or a new hidden one when `create` is set.
  virtual QWidget *toolWindow(ToolWindow kind, bool create) = 0;
  // The sign-up form, when it is on screen.
  virtual QWidget *visibleRegistration() = 0;
  // The login window, made when it is not loaded.
  virtual QWidget *loginWindow() = 0;
  // The buddy tooltip, made on first use; null where there is none.
  virtual ChatBuddylistTooltip *buddyTooltip() { return nullptr; }
  // The table name of the first open poker table window (in the order the
  // windows were made), or an empty text when none is open.
  virtual QString openTableName() { return {}; }
  // The member asked the server to join `room` in the prompt of window
  // `from`'s menu: the answer brings the room window forward.
  virtual void joinAsked(const QString &room, QWidget *from) {
    (void)room;
    (void)from;
  }
  // The member asked the server for a seat at `table` in the prompt of
  // window `from`'s menu: the keys typed meanwhile wait for its window.
  virtual void tableJoinAsked(const QString &table, QWidget *from) {
    (void)table;
    (void)from;
  }
};
