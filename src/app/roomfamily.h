#pragma once

#include "app/windowfamily.h"
#include "rooms/inputhistory.h"
#include "rooms/joinrequests.h"
#include "rooms/roomdirectory.h"
#include "rooms/roomhooks.h"
#include "rooms/windows/jointypeahead.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ChatCreate;
class ChatDB;
class ChatInvite;
class ChatJoin;
class ChatPassword;
class ChatRadio;
class ChatRoom;
class ChatSendInvite;
class ChatSmile;
class QMessageBox;
class QUrl;
class RoomLookups;
class StreamPlayer;
namespace in {
struct RoomInvitation;
}

// The chat rooms: the room window and what it asks of the rest of the
// program, the room list, room creation, the smiley picker, the password
// prompts, the room invitations and the rooms' tools (the console, the radio
// player and the lookups).
class RoomFamily : public WindowFamily {
 public:
  RoomFamily(WindowRegistry &windows, WindowKeeper &keeper);
  ~RoomFamily() override;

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
  // The joins the member asked for, whether or not a room window is open.
  JoinRequests &joinRequests() { return m_joinRequests; }
  JoinTypeAhead &joinTypeAhead() { return m_typeAhead; }
  bool IsInRoom(const QString &room);
  void JoinRoom(const QString &room, RoomDirectory::JoinAsk ask);
  // The member asked for a room he is in: it comes forward with a box that
  // says so, and the keys typed at once go into its input line.
  void ShowAlreadyInRoom(const QString &room);
  QString ListActiveRooms();
  int ShowPMInRooms(const QString &nick, const QString &text);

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
  // Logging off: the room list and the creation dialog close, the picker hides.
  void closeRoomDialogs();

  // --- password prompts ---
  // The one the room list and the table list share, made when not open.
  ChatPassword *passwordPrompt();
  // A prompt of its own, for an accepted invitation.
  ChatPassword *newPasswordPrompt();
  QList<ChatPassword *> loadedPasswordPrompts() const;
  void closePasswordPrompts();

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
  // At the end, before the registry deletes its windows.
  void dropLookups();

 private:
  void fillRoomHooks();
  void showRoomCommandWindow(RoomCommandKind window);
  // The one room chooser, refilled and brought forward, owned by `owner`.
  void openInviteChooser(const QString &nick, const QStringList &rooms, QWidget *owner);

  QPointer<ChatRoom> m_room;
  RoomHooks m_roomHooks;
  InputHistory m_roomHistory;
  JoinRequests m_joinRequests;
  JoinTypeAhead m_typeAhead{m_joinRequests};
  QPointer<ChatJoin> m_roomList;
  QPointer<ChatCreate> m_createRoom;
  QPointer<ChatSmile> m_smile;
  QPointer<ChatPassword> m_passwordPrompt;
  QList<QPointer<ChatPassword>> m_passwordPrompts;     // every one open, the shared one too
  QHash<QString, QPointer<ChatInvite>> m_invitations;  // by lower-cased room
  QPointer<ChatSendInvite> m_inviteChooser;
  QPointer<QMessageBox> m_inviteBox;
  QPointer<ChatDB> m_console;
  QPointer<ChatRadio> m_radio;
  std::function<std::unique_ptr<StreamPlayer>()> m_streamPlayers;
  std::unique_ptr<RoomLookups> m_lookups;
};
