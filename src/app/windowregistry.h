#pragma once

#include "directconnect/windows/chatcapturerectangle.h"
#include "mainwindow/windows/chatprofile.h"
#include "mainwindow/windows/peerwindows.h"
#include "poker/windows/tablehandlers.h"
#include "poker/windows/tablelobby.h"
#include "privatemessages/windows/pmhandlers.h"
#include "rooms/inputhistory.h"
#include "rooms/roomdirectory.h"
#include "rooms/roomhooks.h"
#include "rooms/smileygrid.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AccountWindows;
class ChatDB;
class ChatRadio;
class RoomLookups;
class StreamPlayer;
class QUrl;
class ChatAbout;
class ChatBuddy;
class ChatBuddylistTooltip;
class ChatCreate;
class ChatJoin;
class ChatSmile;
class ChatConfig;
class ChatError;
class ChatErrorPresenter;
class ChatHelp;
class ChatLogin;
class ChatMail;
class ChatMain;
class MainTray;
class ChatNewAway;
class ChatInvite;
class ChatPassword;
class ChatSendInvite;
class ChatSearch;
class ChatUpdateProfile;
class ChatNews;
class ChatPM;
class ChatRoom;
class ChatSettings;
class ChatSrvMSG;
class ChatUpdate;
class ErrorLog;
class FloodMeters;
class EventSounds;
class Game;
class SecretStore;
class frmCards;
class Sender;
class Session;
class QMessageBox;
class QWidget;
namespace in {
struct RoomInvitation;
}

// The program's windows, reached by kind. Each accessor finds its window or
// makes it (hidden; the caller shows it); a loaded...() accessor only finds.
// The registry knows every window it made and every window another window
// made and handed over with adopt(), so the theme, the transparency level
// and the exit reach them all.
//
// A new kind of window joins with one accessor here (and, when the main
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
  // What windows are made with. Each must outlive the registry.
  struct Services {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    ErrorLog *errorLog = nullptr;
    EventSounds *sounds = nullptr;
    SecretStore *secrets = nullptr;
    Sender *sender = nullptr;
  };

  explicit WindowRegistry(const Services &services, QObject *parent = nullptr);
  ~WindowRegistry() override;

  const Services &services() const { return m_services; }

  // --- windows of the whole run ---
  ChatConfig *config();
  // The main window is made at its first use; the steps given to
  // whenMainMade finish it before anyone else gets it.
  ChatMain *main();
  ChatMain *loadedMain() const;
  // Runs `made` on the main window once it is made: now if it already is.
  // Steps run in the order they were given.
  void whenMainMade(std::function<void(ChatMain *)> made);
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
  // The password, details and nick-case dialogs and the sign-up form.
  AccountWindows *accounts();
  // The buddy editor; it shows the main window's buddy list.
  ChatBuddy *buddyEditor();
  ChatBuddy *loadedBuddyEditor() const;

  // --- poker tables: one window per table, found by table name ---
  Game *OpenTableWindow() override;
  QList<Game *> FindTableWindow(const QString &table) const override;
  bool IsAtTable(const QString &table) const { return !FindTableWindow(table).isEmpty(); }
  QList<Game *> loadedTables() const override;
  void RefuseTable(const QString &table) override;
  // Each table window closes as the member would close it (it leaves the table).
  void closeAllTables();
  // The card pictures, drawn on first use.
  const frmCards *cardStore();
  // The table list, the creation dialog and the invitation prompts.
  TableLobby *tableLobby();

  // --- password prompts ---
  // The one the room list and the table list share, made when not open.
  ChatPassword *passwordPrompt();
  // A prompt of its own, for an accepted invitation.
  ChatPassword *newPasswordPrompt();
  QList<ChatPassword *> loadedPasswordPrompts() const;
  void closePasswordPrompts();

  // --- member services ---
  // The service mail, from the first login on; closing only hides it.
  ChatMail *mail();
  ChatMail *loadedMail() const;
  // The member search; closing destroys it.
  ChatSearch *search();
  ChatSearch *loadedSearch() const;
  // The profile window of `nick`, letter case ignored; a new one starts as
  // `start` says. Several members' profiles are open at once.
  ChatProfile *profile(const QString &nick, ChatProfile::Start start = ChatProfile::Start::Viewer);
  ChatProfile *loadedProfile(const QString &nick) const;
  // Shows `html` as the profile of `nick`: in its open window, or a new one.
  void ShowProfile(const QString &nick, const QString &html,
                   ChatProfile::Start start = ChatProfile::Start::Viewer);
  ChatUpdateProfile *updateProfile();
  ChatUpdateProfile *loadedUpdateProfile() const;
  // The new-away-message window, over the main window; closing destroys it.
  ChatNewAway *newAway();
  ChatNewAway *loadedNewAway() const;

  // --- private messages: one window, made hidden at login ---
  ChatPM *pm() override;
  ChatPM *loadedPM() const override;

  // --- chat rooms ---
  // The room window: made hidden on first use, shown when a room opens;
  // closing it leaves every room and destroys it.
  ChatRoom *room();
  ChatRoom *loadedRoom() const;
  // What the room window asks of other windows and services; the program
  // fills it, and it outlives every room window.
  RoomHooks &roomHooks() { return m_roomHooks; }
  // The lines sent from any room, kept while the program runs.
  InputHistory &roomHistory() { return m_roomHistory; }
  // Where the rate meters of the room and private-message windows are kept
  // up to date.
  void setFloodMeters(FloodMeters *meters) { m_floodMeters = meters; }
  FloodMeters *floodMeters() const { return m_floodMeters; }
  bool IsInRoom(const QString &room) override;
  void JoinRoom(const QString &room, JoinAsk ask) override;
  QString ListActiveRooms() override;
  int ShowPMInRooms(const QString &nick, const QString &text) override;

  // --- the room list, room creation and the smiley picker ---
  // The room list: made hidden when not loaded (a listing fills it unseen);
  // its close destroys it.
  ChatJoin *roomList();
  ChatJoin *loadedRoomList() const;
  // The creation dialog, made hidden when not loaded; its close destroys it.
  ChatCreate *createRoom();
  ChatCreate *loadedCreateRoom() const;
  // As the room list's Create opens it: shown, restored, checked in the menu.
  void OpenCreateRoom();
  // The picker, made on first aiming; it lives for the whole run.
  ChatSmile *smileyPicker();
  ChatSmile *loadedSmileyPicker() const;
  bool SendSmiley(const SmileyAim &aim, const QString &code) override;
  bool InsertSmiley(const SmileyAim &aim, const QString &code) override;
  // Logging off: the room list and the creation dialog close, the picker hides.
  void closeRoomDialogs();
  // --- room invitations: one window per room, three at most ---
  // A window for the invitation unless it is dropped (an ignored inviter, a
  // room the member is in, a window for that room open, three open).
  ChatInvite *ShowRoomInvitation(const in::RoomInvitation &invitation);
  // The open window for `room`, letter case ignored.
  ChatInvite *loadedInvitation(const QString &room) const;
  QList<ChatInvite *> loadedInvitations() const;
  // Invites `nick` into one of the member's live rooms: the only one at
  // once, a chooser owned by `owner` when there are several.
  void InviteUserToRoom(const QString &nick, QWidget *owner);
  ChatSendInvite *loadedInviteChooser() const;
  // The last box InviteUserToRoom opened, while it is open.
  QMessageBox *lastInviteBox() const;
  // Logging off: every invitation window and the chooser close.
  void closeRoomInvitations();

  // --- the rooms' tools ---
  // The console: made hidden on first use, it lives for the whole run.
  ChatDB *console();
  ChatDB *loadedConsole() const;
  // The radio player, made and shown by a "radio" link; closing destroys it.
  ChatRadio *loadedRadio() const;
  // Plays `stream` in the radio player, made when needed; false (nothing
  // done) for an address that is no http or https stream.
  bool PlayRadioStream(const QUrl &stream);
  // Where the radio player's media player comes from (tests give a stand-in).
  void setStreamPlayerSource(std::function<std::unique_ptr<StreamPlayer>()> source);
  // The rooms' weather and radio lookups, made on first use.
  RoomLookups *lookups();

  // --- screenshots ---
  // A new capture overlay for this conversation, in place of any other,
  // when a capture may start now; otherwise null and nothing happens.
  ChatCaptureRectangle *startCapture(ChatCaptureRectangle::Target target, bool minimiseFirst);
  ChatCaptureRectangle *loadedCapture() const { return m_capture; }

  // --- what the main window reaches ---
  QWidget *toolWindow(ToolWindow kind, bool create) override;
  QWidget *visibleRegistration() override;
  QWidget *loginWindow() override;
  ChatBuddylistTooltip *buddyTooltip() override;
  QString openTableName() override;

  // A window made by another window joins the theme, the transparency and
  // the exit steps.
  void adopt(QWidget *window);
  // Every known window that exists now.
  QList<QWidget *> loaded() const;
  void doAllSkins();
  void setTransparencyAll(bool enable, int alpha);

 private:
  template <typename T, typename Make>
  T *single(QPointer<T> &slot, Make make);
  void openNewAway(bool fromSettings);
  void fillRoomHooks();
  void showRoomCommandWindow(RoomCommandKind window);
  // The one room chooser, refilled and brought forward, owned by `owner`.
  void openInviteChooser(const QString &nick, const QStringList &rooms, QWidget *owner);

  Services m_services;
  std::unique_ptr<MainTray> m_tray;
  std::unique_ptr<ChatErrorPresenter> m_errors;
  std::unique_ptr<AccountWindows> m_accounts;
  QPointer<ChatConfig> m_config;
  QPointer<ChatMain> m_main;
  QList<std::function<void(ChatMain *)>> m_mainMade;
  QPointer<ChatLogin> m_login;
  QPointer<ChatSrvMSG> m_serverNotice;
  QPointer<ChatUpdate> m_newVersion;
  QPointer<ChatNews> m_news;
  QPointer<ChatHelp> m_help;
  QPointer<ChatAbout> m_about;
  QPointer<ChatBuddy> m_buddyEditor;
  QPointer<ChatBuddylistTooltip> m_buddyTooltip;
  QList<QPointer<Game>> m_tables;  // in the order they opened
  std::unique_ptr<frmCards> m_cards;
  std::unique_ptr<TableLobby> m_lobby;
  QPointer<ChatPassword> m_passwordPrompt;
  QList<QPointer<ChatPassword>> m_passwordPrompts;  // every one open, the shared one too
  QPointer<ChatMail> m_mail;
  QPointer<ChatSearch> m_search;
  QPointer<ChatUpdateProfile> m_updateProfile;
  QPointer<ChatNewAway> m_newAway;
  QHash<QString, QPointer<ChatProfile>> m_profiles;  // by lower-cased nick
  QPointer<ChatCaptureRectangle> m_capture;
  QPointer<ChatPM> m_pm;
  QPointer<ChatRoom> m_room;
  RoomHooks m_roomHooks;
  InputHistory m_roomHistory;
  FloodMeters *m_floodMeters = nullptr;
  QHash<QString, QPointer<ChatInvite>> m_invitations;  // by lower-cased room
  QPointer<ChatSendInvite> m_inviteChooser;
  QPointer<QMessageBox> m_inviteBox;
  QPointer<ChatDB> m_console;
  QPointer<ChatJoin> m_roomList;
  QPointer<ChatCreate> m_createRoom;
  QPointer<ChatSmile> m_smile;
  QPointer<ChatRadio> m_radio;
  std::function<std::unique_ptr<StreamPlayer>()> m_streamPlayers;
  std::unique_ptr<RoomLookups> m_lookups;
  // Made here: deleted here at the end, last made first.
  QList<QPointer<QWidget>> m_made;
  // Made here or adopted.
  QList<QPointer<QWidget>> m_known;
};
