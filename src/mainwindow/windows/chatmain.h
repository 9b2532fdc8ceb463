#pragma once

#include "connection/sender.h"
#include "foundation/listfiles.h"
#include "foundation/windows/skinnable.h"
#include "foundation/windows/trayhiding.h"
#include "mainwindow/buddymodel.h"
#include "mainwindow/windows/buddypictures.h"
#include "mainwindow/windows/maintray.h"
#include "mainwindow/windows/peerwindows.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AdsPane;
class ChatBuddylistTooltip;
class ChatSettings;
class Dispatcher;
class MagneticHook;
class MainMenus;
class MainToolbar;
class QAction;
class QLabel;
class QInputDialog;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class Session;
class StatusPanels;

// The main window, the member's buddy list: made hidden when first needed (a
// connection starting, a tray click) and kept for the whole run. Its close box hides it to the tray icon (or
// minimises it where the desktop has no tray); the program ends only through
// its exit path. Geometry follows the stored layout in twips.
class ChatMain : public QMainWindow, public Skinnable {
  Q_OBJECT
 public:
  // Either may be null (tests): then the member counts as logged off with no
  // nick, and the theme and switches keep their first-run values. Without
  // the program's tray the window keeps one of its own and handles its clicks.
  explicit ChatMain(Session *session = nullptr, ChatSettings *settings = nullptr, MainTray *tray = nullptr,
                    QWidget *parent = nullptr);
  ~ChatMain() override;

  // Every message of the menus and the toolbar goes out through this.
  void setSender(Sender *sender) { m_sender = sender; }
  // The windows its menu items open; without them those items do nothing.
  void setPeers(PeerWindows *peers) { m_peers = peers; }
  // The messages the window owns: online count (1/3), score (1/13), the
  // buddy list (2/12), presence (2/13) and the member's own away state (2/15).
  void registerWith(Dispatcher &dispatcher);

  // --- window ---
  // The program's one snapping object; other windows register with it.
  MagneticHook *Magnet();
  void SetMainTitle();
  void ResizeIT();
  void DoSkin() override;

  // --- tray ---
  // Tray picture 1 to 4: logged off or on, login or main window shown or hidden.
  void ShowTrayImage(int image) { m_tray->ShowTrayImage(image); }
  int trayImage() const { return m_tray->trayImage(); }
  void SetTrayText(const QString &text) { m_tray->SetTrayText(text); }
  void DeleteIcon() { m_tray->DeleteIcon(); }
  void LoadTray() { m_tray->LoadTray(); }
  bool trayLoaded() const { return m_tray->trayLoaded(); }
  TrayletHost &tray() { return m_tray->host(); }
  // The left click on the tray icon.
  void TrayLeftDown();
  // The right click: the "&Tavemo" menu at the pointer.
  void TrayRightUp();

  // --- menus (object names as the items' names) ---
  void SetOnlineMenus(bool online);
  void FillSwitchUserMenu();
  void EnableGameMenu();
  void ApplyMenuSettings(bool showAds, bool showTools);
  void SetPlaySoundsMark(bool on);
  void BuildAwayMenus(const QList<AwayMessage> &messages);
  void ShowAwayState(bool away);
  void RestoreAwayMenus();
  QMenu *tavemoMenu() const;
  // The check mark of the item that opens a tool window.
  void SetToolWindowMark(ToolWindow kind, bool checked);
  // A tool window someone else opened: its item is checked until it closes.
  void WatchToolWindow(ToolWindow kind);
  QAction *item(const QString &name) const;

  // --- ads pane ---
  void ApplyAdsState();
  void EnableAdsMenu(bool allowed);
  // Loads the stored advertisement once, from the event loop.
  void ShowAdsOnce();
  // Made at the first call: the pane shows only once logged in.
  AdsPane *adsPane();

  // --- status bars and clock ---
  void ShowOnlineCount(const QString &text);
  void ShowScore(const QString &text);
  void SetInboxPanel(int count);
  // Panel texts, counted from 1: StatusBar2 1 and 2, StatusBar1 1.
  QString onlinePanel() const;
  QString inboxPanel() const;
  QString scorePanel() const;
  // The online clock label (Label4).
  void SetClockText(const QString &text);
  void StopOnlineClock();
  QString clockText() const;

  // --- mail button and inbox mark ---
  void ShowMailCount(int count);

  // --- buddy tree ---
  QTreeWidget *buddyTree() const { return m_tree; }
  // The buddy list and its live part, which the tree shows; other windows
  // ask it whether a nick is a buddy.
  BuddyModel &buddies() { return m_buddies; }
  void ClearBuddyList(BuddyModel::Clear form = BuddyModel::Clear::Empty);
  // The server's answer to "/away" and "/back" (2/15).
  void AwayChanged(const in::AwayChanged &message);
  // The tree's item of a buddy or a group (the first of that name), or null.
  QTreeWidgetItem *buddyItem(const QString &nick) const;
  QTreeWidgetItem *groupItem(const QString &key) const;
  // The add-buddy prompt while it is open.
  QInputDialog *pendingPrompt() const;
  // Closes the prompts the list opened (join a room or a table, add a
  // buddy): a drop hides the list, and Qt leaves its dialogs on screen.
  void ClosePrompts();

  // --- smileys ---
  // Appends a smiley picture; a file that cannot be read keeps its place as
  // an empty picture, so image n always belongs to smiley code ";n".
  void AddSmileyImage(const QString &path);
  int smileyCount() const { return m_smileys.size(); }
  // Image n of the smiley list, counting from 1.
  QPixmap smileyImage(int n) const;

  // Shown again after going to the tray minimised: back in its normal state.
  void setVisible(bool visible) override;

 Q_SIGNALS:
  // "&Exit Tavemo..": run the exit.
  void exitRequested();
  // "&Configuration.." when there is no settings window to show.
  void configRequested();
  // "Log &Off", and the "Current nick" relogin.
  void logOffRequested();
  void reloginRequested();
  // "&Edit Information..": the session asks the server for the details.
  void editInformationRequested();
  // The settings window's page (7 is "Away Msg's!").
  void configPageRequested(int page);
  // The mail window's page: 0 inbox, 1 compose; `mark` also checks
  // "&Read Messages" when the window was hidden.
  void mailPageRequested(int page, bool mark);
  // The new-away-message window, modal over the main window.
  void newAwayRequested();
  // A "Switch to: " item: log in as this saved account.
  void switchUserRequested(const QString &name);
  // A double click on a buddy, or "&Send Private Message...": open or select
  // the nick's private-message tab.
  void privateMessageRequested(const QString &nick);
  // "&Send Chat Invitation..": invite the nick into one of the member's rooms.
  void chatInviteRequested(const QString &nick);
  // A live presence report: the nick's open private-message tab notes that
  // the buddy came online or went offline.
  void buddyPresenceLine(const QString &nick, bool online);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildSurface();
  void connectMenus();
  void connectToolbar();
  bool loggedIn() const;
  QString myNick() const;
  bool send(const OutMessage &message);
  void hideBuddyTooltip();
  void hideToTray(int picture);

  // Buddy tree (chatmainbuddies.cpp).
  void buildBuddyTree();
  void connectBuddyMenus();
  void onGroupAdded(int id);
  void onGroupChanged(int id);
  void onBuddyAdded(int id);
  void onBuddyChanged(int id);
  void onBuddyRemoved(int id);
  void onPresenceNotice(const QString &nick, bool online);
  void showGroup(QTreeWidgetItem *item, const BuddyModel::Group &group);
  void showBuddy(QTreeWidgetItem *item, const BuddyModel::Buddy &buddy);
  QColor tintColour(BuddyModel::Tint tint) const;
  const BuddyModel::Buddy *buddyOf(const QTreeWidgetItem *item) const;
  const BuddyModel::Group *groupOf(const QTreeWidgetItem *item) const;
  // The selected buddy's nick without its marks, or an empty text.
  QString selectedNick() const;
  void onTreeMouseMove(const QPoint &pos);
  void onTreeRightUp();
  void onTreeDoubleClick();
  void onGameInvite();
  void onAddNewBuddy();
  void addNewBuddy(const QString &group, const QString &typed);

  // Menu handlers (chatmainmenus.cpp).
  void toggleToolWindow(const QString &itemName);
  QWidget *toolWindow(ToolWindow kind, bool create);
  void watchToolWindow(QWidget *window, ToolWindow kind);
  void toolWindowClosed(ToolWindow kind);
  void onShowAds();
  void onShowToolbar();
  void onPlaySounds();
  void onConfig();
  void onJoinRoom();
  // The prompt for the name of a room or table to join.
  void openJoinPrompt(const QString &title, const QString &label, const QString &name, const QString &first,
                      std::function<void(const QString &, QWidget *)> join);
  void onJoinTable();
  void onToolbarButton(int position);
  void onToolbarItem(QAction *item);
  void onAwayItem(QAction *item);
  void openMailPage();

  Session *m_session;
  ChatSettings *m_settings;
  Sender *m_sender = nullptr;
  PeerWindows *m_peers = nullptr;
  std::unique_ptr<MainTray> m_ownTray;
  MainTray *m_tray;
  std::unique_ptr<MagneticHook> m_magnet;
  MainMenus *m_menus = nullptr;
  MainToolbar *m_toolbar = nullptr;
  StatusPanels *m_topBar = nullptr;     // StatusBar2
  StatusPanels *m_bottomBar = nullptr;  // StatusBar1
  QTreeWidget *m_tree = nullptr;        // TreeView1
  QLabel *m_clockCaption = nullptr;     // Label1
  QLabel *m_clock = nullptr;            // Label4
  AdsPane *m_ads = nullptr;             // Advertise
  QWidget *m_surface = nullptr;
  QPointer<ChatBuddylistTooltip> m_buddyTooltip;
  BuddyModel m_buddies;
  buddypictures::Set m_pictures;
  QHash<int, QTreeWidgetItem *> m_items;  // by model id
  int m_tipBuddy = 0;                     // whose tooltip was shown last
  QTimer m_buddyRefresh;                  // Timer4
  QPointer<QInputDialog> m_prompt;
  QHash<ToolWindow, QPointer<QWidget>> m_toolWindows;
  struct Smiley {
    QByteArray file;
    std::optional<QPixmap> picture;
  };
  mutable QList<Smiley> m_smileys;
  QTimer m_adTimer;  // Timer3: loads the advertisement once
  TrayHiding m_trayHiding{this};
};
