#pragma once

#include "foundation/windows/skinnable.h"
#include "rooms/addlines.h"
#include "rooms/consolecommands.h"
#include "rooms/roomdirectory.h"
#include "rooms/roomlines.h"
#include "rooms/roomtabs.h"
#include "rooms/usermenu.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class ChatBudget;
class ChatSettings;
class ChatView;
class FloodMeter;
class FloodMeters;
class InputHistory;
class MagneticHook;
class OutMessage;
class QAction;
class QInputDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeView;
class RoomUsersModel;
class Sender;
class JoinRequests;
class Session;
struct RoomHooks;
struct ViewLink;
namespace in {
struct RoomText;
}

// The one window of every chat room the member is in, a tab per room. Each
// room has its view of lines, its user list and its input line; the Send
// and smiley buttons serve the selected room. The server decides who is in
// which room: the window asks to join or leave, opens a tab when a join is
// confirmed, and keeps rooms cut off by a lost connection as tabs "off"
// until their rejoin. Closing it (or leaving its last room) leaves every
// room and destroys it.
class ChatRoom : public QWidget, public Skinnable, public RoomLineTarget, public ConsoleRooms {
  Q_OBJECT
 public:
  struct Services {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    // Shared by every room; it outlives the window.
    InputHistory *history = nullptr;
    // Filled by the program; it outlives the window.
    const RoomHooks *hooks = nullptr;
    FloodMeters *floodMeters = nullptr;
    // What the room views keep, with every other chat view; it outlives
    // the window.
    ChatBudget *chatBudget = nullptr;
    MagneticHook *magnet = nullptr;
    QWidget *magnetParent = nullptr;
    std::function<void(int soundEvent)> playSound;
    // The joins the member asked for; it outlives the window.
    JoinRequests *joins = nullptr;
  };

  explicit ChatRoom(const Services &services, QWidget *parent = nullptr);
  ~ChatRoom() override;

  // --- lines (what the builders write to) ---
  std::optional<int> FindRoomTab(const QString &room) const override;
  bool IsSelectedRoom(int roomIndex) const override;
  void SetRoomTabImage(int roomIndex, int image) override;
  // One HTML fragment of our own at the end of a room's view.
  void AddChat(const QString &html, int roomIndex) override;
  // A line built for the tab of `room` with the settings as they stand;
  // nothing when no tab shows the room.
  void AddRoomLine(const QString &room, const QString &label, const ChatText &text, qint64 nickColour,
                   qint64 textColour, bool bold, int fontSize, bool highlight);
  void AddLine(const RoomLineParts &line);

  // --- what the server's messages and the session do ---
  // How a confirmed join shows the room window.
  enum class Opening {
    // On screen, taking nothing from the window in use: a join the server
    // or the program made by itself.
    Quiet,
    // Forward and active, the keyboard in the room's input line: a join the
    // member asked for.
    Forward,
  };
  // A join confirmed: the room's tab, found or made, is "on" and selected,
  // and the window comes on screen.
  void OpenRoomTab(const QString &room, Opening opening = Opening::Quiet);
  void ShowRoomMessage(const in::RoomText &message);
  int ShowPMInRooms(const QString &nick, const QString &text);
  // The room's user list as the server sent it; returns how many users the
  // bounds of the window's user lists left out.
  int SetRoomUsers(const QString &room, const QStringList &names);
  void ApplyModeratorRights();
  // A room cut off, with the notice in its view.
  void SetRoomOff(const QString &room, const QString &notice);
  // The connection is down: users unknown, Send and smiley disabled.
  void SetRoomsOffline();
  // After a sign-on: each room asked for again, one second apart.
  void ScheduleRejoin();
  // The tab switch for the selected tab.
  void ClickIt();
  // Puts the member on the ignore list or takes him off, saves the list and
  // says so in the selected room.
  void ToggleIgnore(const QString &nick);
  void DoSkin() override;

  // --- room operations of other windows ---
  bool IsInRoom(const QString &room) const override;
  bool HasRoomTab(const QString &room) const override;
  QStringList InviteRooms() const override;
  // The console's join of a room already joined: the window comes
  // forward, the box says so, and the room's tab is selected after it.
  void ShowAlreadyInRoom(const QString &room) override;
  void JoinRoom(const QString &room, RoomDirectory::JoinAsk ask);
  QString ListActiveRooms() const;
  // The rooms of the tabs, in strip order.
  QStringList RoomCaptions() const;

  // --- the member's actions ---
  void LeaveRoom();
  // The Send button and Enter: a command of the window or a line for the
  // selected room.
  void Send();
  void DoHistory(const QString &text);
  // Blanks the selected room's view.
  void ClearView();
  // A server command passed to the selected room.
  void SayCommand(const QString &command);
  // Selects the tab at `position`, as a click on it does.
  void selectTab(int position);
  // The smiley picker's codes. Sent as a line of its own to `room` while a
  // tab shows it (no echo: the server relays it to everyone, the member
  // too); the input of tab `roomIndex` takes the caret and the focus.
  bool SendSmiley(int roomIndex, const QString &room, const QString &code);
  // The code at the end of the input of tab `roomIndex`, with no blank.
  bool InsertSmiley(int roomIndex, const QString &code);

  // --- what tests and other windows read ---
  const RoomTabs &tabs() const { return m_tabs; }
  QString selectedRoom() const;
  int selectedRoomIndex() const;
  ChatView *view(int roomIndex) const;
  QTreeView *userList(int roomIndex) const;
  QLineEdit *input(int roomIndex) const;
  QTabBar *tabStrip() const { return m_strip; }
  QPushButton *sendButton() const { return m_send; }
  QToolButton *smileyButton() const { return m_smiley; }
  QString title() const;
  // Status bar panels, counted from 1.
  QString statusPanel(int panel) const;
  QMenu *viewMenu() const { return m_viewMenu; }
  QAction *menuItem(const QString &name) const;
  QProgressBar *floodBar() const { return m_floodBar; }
  FloodMeter *floodMeter() const { return m_meter; }
  // The last box the window opened, while it is open.
  QMessageBox *lastBox() const;
  // The member menu of the user lists (mainy2), the member it was opened
  // for, and its items by name.
  QMenu *userMenu() const { return m_userMenu; }
  QString userMenuNick() const { return m_userMenuNick; }
  QAction *userMenuItem(const QString &name) const;
  // Pops the member menu up for `nick`, as a right click on the row does.
  void PopupUserMenu(const QString &nick, const QPoint &globalPos);
  // The reason prompt of a moderation item while it is open.
  QInputDialog *pendingPrompt() const;
  int pendingRejoins() const;

 Q_SIGNALS:
  void closed();

 protected:
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  struct RoomPage {
    QPointer<ChatView> view;        // WebBrowser1(k)
    QPointer<QTreeView> users;      // ListView1(k)
    QPointer<QLineEdit> input;      // RichTextBox2(k)
    QPointer<RoomUsersModel> rows;  // what `users` shows
  };

  void buildSurface();
  void buildViewMenu();
  RoomPage &makePage(int roomIndex);
  void dropPage(int roomIndex);
  void showTabs();
  void showTabImage(int position);
  void showUsers(int position);
  void layoutRoom();
  void skinPage(const RoomPage &page);
  void popupViewMenu(const QPoint &globalPos, bool withCopy);
  void buildUserMenu();
  void onUserAction(UserAction action);
  void askReason(UserAction action, const QString &nick);
  bool onUserListEvent(QTreeView *list, QEvent *event);
  void onViewLink(const ViewLink &link);
  void onInputKey(int roomIndex, QKeyEvent *event, bool &consumed);
  // Enter in the input of the tab with `roomIndex`: a command of the window
  // or a line for that tab's room, shown or not (a room opened behind the
  // tab in use gets the keys typed for it).
  void sendFrom(int roomIndex);
  // Leaves the room at `position`; the tab shown stays shown.
  void leaveTab(int position);
  void alreadyIn(const QString &room, int position, RoomDirectory::JoinAsk ask);
  void askVote();
  bool send(const OutMessage &message);
  void play(int soundEvent);
  const RoomPage *selectedPage() const;

  Services m_s;
  RoomTabs m_tabs;
  QHash<int, RoomPage> m_pages;        // by room index
  QTabBar *m_strip = nullptr;          // TabStrip1
  QToolButton *m_close = nullptr;      // Image6
  QWidget *m_frame = nullptr;          // Picture1
  QWidget *m_topBand = nullptr;        // Picture2
  QWidget *m_bottomBand = nullptr;     // Picture3
  QLabel *m_title = nullptr;           // Label7
  QProgressBar *m_floodBar = nullptr;  // Flooder
  QPushButton *m_leave = nullptr;      // XPButton2
  QPushButton *m_clear = nullptr;      // XPButton1
  QPushButton *m_send = nullptr;       // XPButton4
  QToolButton *m_smiley = nullptr;     // Image5
  QStatusBar *m_status = nullptr;      // StatusBar1
  QLabel *m_channelPanel = nullptr;
  QLabel *m_usersPanel = nullptr;
  QMenu *m_viewMenu = nullptr;  // smile
  QMenu *m_userMenu = nullptr;  // mainy2
  // Whom the member menu was opened for; its items act on this nick even
  // when the list has been refilled meanwhile.
  QString m_userMenuNick;
  QPointer<QInputDialog> m_prompt;
  FloodMeter *m_meter = nullptr;
  QList<QPointer<QTimer>> m_rejoins;  // Timer2
  QPointer<QMessageBox> m_box;
  bool m_switching = false;
  bool m_closing = false;
};
