#pragma once

#include "connection/floodmeters.h"
#include "connection/outmessage.h"
#include "connection/wirefields.h"
#include "directconnect/directenv.h"
#include "directconnect/linkstate.h"
#include "directconnect/windows/chatcapturerectangle.h"
#include "foundation/colorscheme.h"
#include "foundation/windows/skinnable.h"
#include "privatemessages/pmrouting.h"
#include "privatemessages/pmtabs.h"
#include "privatemessages/writtenfiles.h"
#include "rooms/addlines.h"
#include "rooms/viewlink.h"

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class ChatBudget;
class ChatSettings;
class ConversationView;
class DirectConnection;
class ErrorLog;
class LinkToolbar;
class MagneticHook;
class PmSlot;
class PrintPreviewer;
class QDropEvent;
class QLabel;
class QMenu;
class QPluginLoader;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class Sender;
class Session;
struct LinkBox;
struct PmLine;

// The private-message window: one tab per conversation partner, each with
// its own view, input box, typing state and direct link (in the tab's
// slot). It exists at most once; closing it (or its last tab) destroys it
// with every conversation, and the next use starts a fresh hidden window.
class ChatPM : public QWidget, public Skinnable, public PmLineTarget {
  Q_OBJECT
 public:
  // What the window works with, and the other windows it reaches. Every
  // hook may be empty: then the window does what it can alone.
  struct Services {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    ErrorLog *errorLog = nullptr;
    // What the conversations keep, with every other chat view.
    ChatBudget *chatBudget = nullptr;
    // Every conversation's direct link is made with this.
    DirectEnv link;
    // The main window's snapping group.
    MagneticHook *magnet = nullptr;
    QWidget *magnetParent = nullptr;
    std::function<void(int soundEvent)> playSound;
    // Whether the main window is on screen (not hidden to the tray).
    std::function<bool()> mainVisible;
    std::function<bool(const QString &nick)> isBuddy;
    // The room window's invitation: a room picker or the one room.
    std::function<void(const QString &nick, QWidget *owner)> inviteToRoom;
    // The room window's join: its tab when open, otherwise a join request.
    std::function<void(const QString &room)> joinRoom;
    // The smiley picker aimed at a conversation, near `at` (screen pixels).
    std::function<void(int slot, const QPoint &at)> openSmileys;
    // A screenshot for a conversation's link; `minimiseFirst` keeps this
    // window out of the picture.
    std::function<void(const ChatCaptureRectangle::Target &target, bool minimiseFirst)> startCapture;
    // The ignore list changed here (the settings window shows it).
    std::function<void()> ignoreListChanged;
    // A link box asked for a settings page after it.
    std::function<void(int page)> showSettingsPage;
  };

  explicit ChatPM(const Services &services, QWidget *parent = nullptr);
  ~ChatPM() override;

  // --- conversations ---
  // The member opens, or returns to, the conversation with `nick`: the
  // window comes forward with the keyboard in its input. With
  // kMaxConversations open, a new nick gets a box saying why not.
  void OpenPMTab(const QString &nick);
  // A message or a link notice from `nick` (never an ignored member's).
  void HandleIncomingPM(const QString &nick, const IncomingPm &what);
  void MarkUnread(int position);
  // The partner's typing text (2/19) on every tab of `nick`, while shown.
  void ShowPeerTyping(const QString &nick, const QString &statusText);
  // A direct-connection notice as routed (offers, cancels, failures,
  // aborts, the partner accepting). A failure that names no reason fails
  // the notice when a conversation with the partner is open.
  StepResult HandleLinkNotice(const NoticeRoute &route);
  // A buddy came online or went offline: a line in the buddy's tab, if open.
  void BuddyPresenceLine(const QString &nick, bool online);
  void CloseCurrentTab();
  // "Clear" and the tab menu's "Clear Window...".
  void ClearCurrent();

  // --- the window ---
  // Block, Send, profile and smiley buttons follow the login.
  void EnableServerActions(bool enabled);
  // The program ends: every direct link closes, and what a link says from
  // then on shows nowhere.
  void EndLinks();
  void AddChat(const QString &html, const QString &nick) override;
  void PMResize();
  void DoSkin() override;

  // --- what the smiley picker reaches ---
  QString SelectedPartner() const;
  void InsertIntoInput(int slot, const QString &text);
  // A smiley code from the picker to the selected conversation's partner,
  // shown here first as the member's own line; false without a partner.
  bool SendSmiley(const QString &code);

  // --- what tests and the other windows read ---
  const PmTabs &tabs() const { return m_tabs; }
  int selectedSlot() const;
  ConversationView *view(int slot) const;
  QPlainTextEdit *input(int slot) const;
  DirectConnection *link(int slot) const;
  PmSlot *slotState(int slot) const;
  QTabBar *tabBar() const { return m_tabBar; }
  QLabel *header() const { return m_header; }
  QLabel *peerTypingLabel() const { return m_peerTyping; }
  QLabel *ownTypingLabel() const { return m_ownTyping; }
  QLabel *statusText() const { return m_status; }
  LinkToolbar *toolbar() const { return m_toolbar; }
  QPushButton *closeButton() const { return m_closeButton; }
  QPushButton *blockButton() const { return m_blockButton; }
  QPushButton *sendButton() const { return m_sendButton; }
  QPushButton *clearButton() const { return m_clearButton; }
  QPushButton *profileButton() const { return m_profileButton; }
  QMenu *tabMenu() const { return m_tabMenu; }
  // The view menus: "mnuNothing", "mnuLinkMenu", "mnuImage", "mnuFile".
  QMenu *viewMenu(const QString &name) const;
  FloodMeter *floodMeter() { return &m_flood; }
  const WrittenFiles &writtenFiles() const { return m_written; }
  void setPlaySound(std::function<void(int)> play) { m_s.playSound = std::move(play); }
  // The Send action, as Enter and the button run it.
  void Send();

  // The view's link click and right click, as the view reports them.
  void ViewLinkClicked(int slot, const ViewLink &link);
  void ViewContextMenu(int slot, const ViewLink &link, const QPoint &globalPos);
  // Prepares the tab menu for the selected tab and shows it at `globalPos`.
  void ShowTabMenu(const QPoint &globalPos);

 Q_SIGNALS:
  // A line reached a conversation view.
  void chatAdded(int slot);
  // A box the window opened (tests close it).
  void boxOpened(QWidget *box);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  struct SlotWidgets {
    ConversationView *view = nullptr;
    QPlainTextEdit *input = nullptr;
    std::unique_ptr<PmSlot> state;
  };

  // chatpm.cpp: building, tabs and slots, the switch, layout, theme, close.
  void buildWindow();
  void buildMenus();
  const SlotWidgets *widgetsOf(int slot) const;
  void makeSlot(int slot, const QString &partner);
  void dropSlot(int slot);
  void selectTab(int position);
  void TabSwitch();
  void drawLink(IdleWording idle);
  void insertStripTab(int position);
  void showTab(int position);
  QIcon tabIcon(int position) const;
  void showTabImage(int position);
  void updateCaption();
  void scrollIfNear(ConversationView *view);
  void closeSlotTab(int slot);
  void refuseConversation(const QString &nick);
  void comeForward();
  ColorScheme scheme() const;

  // chatpmincoming.cpp: lines, attention, notices.
  void line(const QString &partner, const QString &label, const ChatText &text, qint64 nickColour,
            qint64 textColour, bool bold);
  void awayLine(const QString &nick);
  void deliver(int slot, const QString &nick, const IncomingPm &what);
  void attention();
  void play(int soundEvent);
  void showLinkLine(int slot, const PmLine &line);
  void showLinkBox(const LinkBox &box);
  int slotOf(const QString &nick) const;

  // chatpminput.cpp: keys, Send, typing labels.
  bool inputKey(QPlainTextEdit *input, QKeyEvent *event);
  bool historyKey(QPlainTextEdit *box, const QKeyEvent *event);
  bool pageKey(int key);
  bool send(const OutMessage &message);
  // A line entered at `slot` that did not go out: a line in the
  // conversation says so, and Up brings it back.
  void refuseLine(int slot, const QString &typed);
  QString myNick() const;
  void linkKey();
  bool fileDrop(int slot, QDropEvent *event);

  // chatpmactions.cpp: partner actions, menus, links, files.
  void addBuddy();
  void inviteUser();
  void locateUser();
  void viewProfile(bool evenWithoutPartner);
  void Block();
  void closeBlockedTab(const QString &partner);
  void sendFileClick();
  void startCapture(bool minimiseFirst);
  void openWrittenFile(const QString &target, bool checkExists);
  void saveCopy(const QString &target);
  void askSavePath(const QString &source, const QString &name, const QString &ext);
  // Copies `source` whole to `chosen`; a box says why not.
  void copyTo(const QString &source, const QString &chosen);
  // Through the print library, loaded at the first preview; without it a
  // box says why.
  void printPreview(int slot);
  QMessageBox *box(QMessageBox::Icon icon, const QString &title, const QString &text,
                   QMessageBox::StandardButtons buttons = QMessageBox::Ok);

  Services m_s;
  PmTabs m_tabs;
  std::map<int, SlotWidgets> m_slots;  // by slot
  WrittenFiles m_written;
  FloodMeter m_flood{0};
  bool m_serverActions = true;

  QTabBar *m_tabBar = nullptr;
  QWidget *m_frame = nullptr;          // Picture1
  QWidget *m_headerStrip = nullptr;    // Picture2
  QLabel *m_icon = nullptr;            // Image1
  QLabel *m_header = nullptr;          // Label7
  QLabel *m_peerTyping = nullptr;      // Label1 of the selected slot
  QToolButton *m_closeIcon = nullptr;  // Image6
  QStackedWidget *m_views = nullptr;
  LinkToolbar *m_toolbar = nullptr;  // Toolbar1
  QStackedWidget *m_inputs = nullptr;
  QWidget *m_buttonBar = nullptr;          // Picture4
  QPushButton *m_closeButton = nullptr;    // XPButton2
  QPushButton *m_blockButton = nullptr;    // XPButton3
  QLabel *m_ownTyping = nullptr;           // Label2 of the selected slot
  QPushButton *m_sendButton = nullptr;     // XPButton4
  QPushButton *m_clearButton = nullptr;    // XPButton1
  QPushButton *m_profileButton = nullptr;  // XPButton5
  QLabel *m_clock = nullptr;               // StatusBar1 panel 1
  QLabel *m_status = nullptr;              // StatusBar1 panel 2
  QProgressBar *m_flooder = nullptr;       // Flooder
  QMenu *m_tabMenu = nullptr;              // rightclick
  QHash<QString, QMenu *> m_viewMenus;
  QString m_menuSubject;  // the view menus' Tag: a slot or a link target
  QPointer<QWidget> m_lastBox;
  QPointer<QMessageBox> m_tooMany;
  std::unique_ptr<QPluginLoader> m_printLoader;
  PrintPreviewer *m_previewer = nullptr;  // the print library's, while loaded
  bool m_closing = false;
};
