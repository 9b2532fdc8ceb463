#pragma once

#include "app/accountfamily.h"
#include "app/memberfamily.h"
#include "app/pmfamily.h"
#include "app/pokerfamily.h"
#include "app/roomfamily.h"
#include "app/windowfamily.h"
#include "directconnect/windows/chatcapturerectangle.h"
#include "mainwindow/windows/chatprofile.h"
#include "mainwindow/windows/peerwindows.h"
#include "poker/windows/tablehandlers.h"
#include "poker/windows/tablelobby.h"
#include "privatemessages/windows/pmhandlers.h"
#include "rooms/chatbudget.h"
#include "rooms/inputhistory.h"
#include "rooms/roomdirectory.h"
#include "rooms/roomhooks.h"
#include "rooms/smileygrid.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ChatAbout;
class ChatConfig;
class ChatError;
class ChatErrorPresenter;
class ChatHelp;
class ChatLogin;
class ChatMain;
class ChatNews;
class ChatSrvMSG;
class ChatUpdate;
class FloodMeters;
class MainTray;

// The program's windows, reached by kind. Each accessor finds its window or
// makes it (hidden; the caller shows it); a loaded...() accessor only finds.
// The registry knows every window it made and every window another window
// made and handed over with adopt(), so the theme, the transparency level
// and the exit reach them all.
//
// The registry makes the windows of the whole run (the settings, the main
// window and its news, help and about pages, the login, the notices, the
// tray) and composes the families that make and wire the rest: rooms,
// private messages, poker, member services and account windows
// (app/*family.h, which say what each accessor does). A new kind of window
// joins its family with one accessor, forwarded here (and, when the main
// window's menu opens it, one case in toolWindow()); its owner's steps in
// logging in, logging off, a lost connection and exit call it through here.
class WindowRegistry : public QObject,
                       public PeerWindows,
                       public TableWindows,
                       public PmWindows,
                       public RoomDirectory,
                       public SmileyOwners {
  Q_OBJECT
 public:
  using Services = WindowServices;

  explicit WindowRegistry(const Services &services, QObject *parent = nullptr);
  ~WindowRegistry() override;

  const Services &services() const { return m_services; }

  // --- windows of the whole run ---
  ChatConfig *config();
  ChatConfig *loadedConfig() const;
  // The main window is made at its first use; the steps given to
  // whenMainMade finish it before anyone else gets it.
  ChatMain *main();
  ChatMain *loadedMain() const;
  // Runs `made` on the main window once it is made: now if it already is.
  // Steps run in the order they were given.
  void whenMainMade(std::function<void(ChatMain *)> made);
  // Whether the main window is made and on screen.
  bool mainVisible() const;
  // Whether `nick` is on the main window's buddy list; false before it is made.
  bool isBuddy(const QString &nick) const;
  ChatLogin *login();
  ChatLogin *loadedLogin() const;
  // The notification-area icon, there before the main window is made: its
  // first click makes the main window, which then handles the click.
  MainTray *tray() const { return m_tray.get(); }

  // --- notices ---
  // The error-log window: the log's first entry makes it, its close box
  // destroys it.
  ChatError *loadedErrorWindow() const;
  ChatSrvMSG *serverNotice();
  ChatSrvMSG *loadedServerNotice() const;
  ChatUpdate *newVersionNotice();
  ChatUpdate *loadedNewVersionNotice() const;

  // --- main-window tools ---
  ChatNews *news();
  ChatHelp *help();
  ChatAbout *about();

  // --- account windows ---
  AccountWindows *accounts() { return m_accounts.accounts(); }

  // --- poker tables: one window per table, found by table name ---
  Game *OpenTableWindow() override { return m_poker.OpenTableWindow(); }
  QList<Game *> FindTableWindow(const QString &table) const override {
    return m_poker.FindTableWindow(table);
  }
  bool IsAtTable(const QString &table) const { return !FindTableWindow(table).isEmpty(); }
  QList<Game *> loadedTables() const override { return m_poker.loadedTables(); }
  void RefuseTable(const QString &table) override { m_poker.RefuseTable(table); }
  void closeAllTables() { m_poker.closeAllTables(); }
  const frmCards *cardStore() { return m_poker.cardStore(); }
  TableLobby *tableLobby() { return m_poker.tableLobby(); }

  // --- password prompts ---
  ChatPassword *passwordPrompt() { return m_rooms.passwordPrompt(); }
  ChatPassword *newPasswordPrompt() { return m_rooms.newPasswordPrompt(); }
  QList<ChatPassword *> loadedPasswordPrompts() const { return m_rooms.loadedPasswordPrompts(); }
  void closePasswordPrompts() { m_rooms.closePasswordPrompts(); }

  // --- member services ---
  ChatMail *mail() { return m_members.mail(); }
  ChatMail *loadedMail() const { return m_members.loadedMail(); }
  ChatSearch *search() { return m_members.search(); }
  ChatSearch *loadedSearch() const { return m_members.loadedSearch(); }
  ChatProfile *profile(const QString &nick, ChatProfile::Start start = ChatProfile::Start::Viewer) {
    return m_members.profile(nick, start);
  }
  ChatProfile *loadedProfile(const QString &nick) const { return m_members.loadedProfile(nick); }
  int openProfileCount() const { return m_members.openProfileCount(); }
  void ShowProfile(const QString &nick, const QString &html,
                   ChatProfile::Start start = ChatProfile::Start::Viewer) {
    m_members.ShowProfile(nick, html, start);
  }
  ChatUpdateProfile *updateProfile() { return m_members.updateProfile(); }
  ChatUpdateProfile *loadedUpdateProfile() const { return m_members.loadedUpdateProfile(); }
  ChatNewAway *newAway() { return m_members.newAway(); }
  ChatNewAway *loadedNewAway() const { return m_members.loadedNewAway(); }
  ChatBuddy *buddyEditor() { return m_members.buddyEditor(); }
  ChatBuddy *loadedBuddyEditor() const { return m_members.loadedBuddyEditor(); }

  // --- private messages: one window, made hidden at login ---
  ChatPM *pm() override { return m_pms.pm(); }
  ChatPM *loadedPM() const override { return m_pms.loadedPM(); }

  // --- chat rooms ---
  ChatRoom *room() { return m_rooms.room(); }
  ChatRoom *loadedRoom() const { return m_rooms.loadedRoom(); }
  RoomHooks &roomHooks() { return m_rooms.roomHooks(); }
  // The joins the member asked for, until the server answers them.
  JoinRequests &joinRequests() { return m_rooms.joinRequests(); }
  // The keys typed for a join until its place opens, or the box that says
  // they were not sent.
  JoinTypeAhead &joinTypeAhead() { return m_rooms.joinTypeAhead(); }
  JoinTypeAhead *tableTypeAhead() override { return &m_rooms.joinTypeAhead(); }
  InputHistory &roomHistory() { return m_rooms.roomHistory(); }
  // Where the rate meters of the room and private-message windows are kept
  // up to date.
  void setFloodMeters(FloodMeters *meters) { m_floodMeters = meters; }
  FloodMeters *floodMeters() const { return m_floodMeters; }
  // What the rooms', the conversations' and the tables' views keep together.
  ChatBudget *chatBudget() { return &m_chatBudget; }
  bool IsInRoom(const QString &room) override { return m_rooms.IsInRoom(room); }
  void JoinRoom(const QString &room, JoinAsk ask) override { m_rooms.JoinRoom(room, ask); }
  QString ListActiveRooms() override { return m_rooms.ListActiveRooms(); }
  int ShowPMInRooms(const QString &nick, const QString &text) override {
    return m_rooms.ShowPMInRooms(nick, text);
  }

  // --- the room list, room creation and the smiley picker ---
  ChatJoin *roomList() { return m_rooms.roomList(); }
  ChatJoin *loadedRoomList() const { return m_rooms.loadedRoomList(); }
  ChatCreate *createRoom() { return m_rooms.createRoom(); }
  ChatCreate *loadedCreateRoom() const { return m_rooms.loadedCreateRoom(); }
  void OpenCreateRoom() { m_rooms.OpenCreateRoom(); }
  ChatSmile *smileyPicker() { return m_rooms.smileyPicker(); }
  ChatSmile *loadedSmileyPicker() const { return m_rooms.loadedSmileyPicker(); }
  // The picker's owners: a room tab, a conversation or a table.
  bool SendSmiley(const SmileyAim &aim, const QString &code) override;
  bool InsertSmiley(const SmileyAim &aim, const QString &code) override;
  void closeRoomDialogs() { m_rooms.closeRoomDialogs(); }

  // --- room invitations: one window per room, three at most ---
  ChatInvite *ShowRoomInvitation(const in::RoomInvitation &invitation) {
    return m_rooms.ShowRoomInvitation(invitation);
  }
  ChatInvite *loadedInvitation(const QString &room) const { return m_rooms.loadedInvitation(room); }
  QList<ChatInvite *> loadedInvitations() const { return m_rooms.loadedInvitations(); }
  void InviteUserToRoom(const QString &nick, QWidget *owner) { m_rooms.InviteUserToRoom(nick, owner); }
  ChatSendInvite *loadedInviteChooser() const { return m_rooms.loadedInviteChooser(); }
  QMessageBox *lastInviteBox() const { return m_rooms.lastInviteBox(); }
  void closeRoomInvitations() { m_rooms.closeRoomInvitations(); }

  // --- the rooms' tools ---
  ChatDB *console() { return m_rooms.console(); }
  ChatDB *loadedConsole() const { return m_rooms.loadedConsole(); }
  ChatRadio *loadedRadio() const { return m_rooms.loadedRadio(); }
  bool PlayRadioStream(const QUrl &stream) { return m_rooms.PlayRadioStream(stream); }
  void setStreamPlayerSource(std::function<std::unique_ptr<StreamPlayer>()> source) {
    m_rooms.setStreamPlayerSource(std::move(source));
  }
  RoomLookups *lookups() { return m_rooms.lookups(); }

  // --- screenshots ---
  ChatCaptureRectangle *startCapture(ChatCaptureRectangle::Target target, bool minimiseFirst) {
    return m_pms.startCapture(std::move(target), minimiseFirst);
  }
  ChatCaptureRectangle *loadedCapture() const { return m_pms.loadedCapture(); }

  // --- what the main window reaches ---
  QWidget *toolWindow(ToolWindow kind, bool create) override;
  QWidget *visibleRegistration() override { return m_accounts.visibleRegistration(); }
  QWidget *loginWindow() override;
  ChatBuddylistTooltip *buddyTooltip() override { return m_members.buddyTooltip(); }
  QString openTableName() override { return m_poker.openTableName(); }
  void joinAsked(const QString &room, QWidget *from) override { m_rooms.joinRequests().asked(room, from); }
  void tableJoinAsked(const QString &table, QWidget *from) override {
    m_rooms.joinRequests().askedTable(table, from);
  }

  // A window made by another window joins the theme, the transparency and
  // the exit steps.
  void adopt(QWidget *window) { m_keeper.adopt(window); }
  // Every known window that exists now.
  QList<QWidget *> loaded() const { return m_keeper.loaded(); }
  void doAllSkins() { m_keeper.doAllSkins(); }
  void setTransparencyAll(bool enable, int alpha) { m_keeper.setTransparencyAll(enable, alpha); }

 private:
  // Before the windows whose views it counts, so it outlives them.
  ChatBudget m_chatBudget;
  // First: the families hand their windows to it.
  WindowKeeper m_keeper;
  const Services &m_services = m_keeper.services();
  std::unique_ptr<MainTray> m_tray;
  std::unique_ptr<ChatErrorPresenter> m_errors;
  QPointer<ChatConfig> m_config;
  QPointer<ChatMain> m_main;
  QList<std::function<void(ChatMain *)>> m_mainMade;
  QPointer<ChatLogin> m_login;
  QPointer<ChatSrvMSG> m_serverNotice;
  QPointer<ChatUpdate> m_newVersion;
  QPointer<ChatNews> m_news;
  QPointer<ChatHelp> m_help;
  QPointer<ChatAbout> m_about;
  FloodMeters *m_floodMeters = nullptr;
  AccountFamily m_accounts{*this, m_keeper};
  MemberFamily m_members{*this, m_keeper};
  PokerFamily m_poker{*this, m_keeper};
  PmFamily m_pms{*this, m_keeper};
  RoomFamily m_rooms{*this, m_keeper};
};
