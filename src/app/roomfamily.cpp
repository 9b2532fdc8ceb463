/*
 * Makes and tracks the windows around chat rooms: the room window, password prompts, room list,
 * room creation, smiley picker, invitations, console and radio. Several of them are destroyed on
 * closing, so their getters replace a window that is gone or closed for good, while the loaded...
 * getters never make one. State that must outlast a window, such as the room history, the join
 * requests and the room hooks, lives in this object and is handed out by address. Callbacks look
 * up their target when they run, since the room window may have been replaced by then.
 */
#include "app/roomfamily.h"

#include "app/windowregistry.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/notices.h"
#include "mainwindow/windows/chatmain.h"
#include "privatemessages/windows/chatpm.h"
#include "rooms/roominvitations.h"
#include "rooms/roomlookups.h"
#include "rooms/windows/chatcreate.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatinvite.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/chatradio.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatsendinvite.h"
#include "rooms/windows/chatsmile.h"
#include "rooms/windows/pluginstreamplayer.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QUrl>

RoomFamily::RoomFamily(WindowRegistry &windows, WindowKeeper &keeper) : WindowFamily(windows, keeper) {
  // Only stores callbacks and calls nothing in the registry yet. Room windows receive the address
  // of these hooks, not a copy, so the hooks must stay in place while a room window lives.
  fillRoomHooks();
  m_typeAhead.setShowUnsent([](const QString &title, const QString &text) {
    // Comes by itself: it takes no key, and its text can be taken back.
    QMessageBox *box = ShowQuietBox(QMessageBox::Information, title, text);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  });
}

RoomFamily::~RoomFamily() = default;

// --- password prompts ---

ChatPassword *RoomFamily::passwordPrompt() {
  // The shared prompt is reused until it has closed for good. The pointer alone does not tell,
  // because a closed prompt can exist a while longer before it is deleted.
  if (!m_passwordPrompt || ClosedForGood(m_passwordPrompt)) m_passwordPrompt = newPasswordPrompt();
  return m_passwordPrompt;
}

// Makes a separate prompt at every call, for callers that must not take over the shared one. The
// shared prompt is made here too, so it is in the list that closePasswordPrompts() goes through.
ChatPassword *RoomFamily::newPasswordPrompt() {
  auto *prompt = new ChatPassword(m_services.sender, m_services.settings);
  prompt->setJoinRequests(&m_joinRequests);
  m_keeper.keepAnew(prompt);
  // Deleted prompts have left null entries; clearing them here keeps the list from growing with
  // every prompt.
  m_passwordPrompts.removeAll(nullptr);
  m_passwordPrompts.append(prompt);
  return prompt;
}

QList<ChatPassword *> RoomFamily::loadedPasswordPrompts() const {
  QList<ChatPassword *> out;
  for (const QPointer<ChatPassword> &p : m_passwordPrompts)
    if (p) out.append(p);
  return out;
}

void RoomFamily::closePasswordPrompts() {
  for (ChatPassword *p : loadedPasswordPrompts()) p->close();
}

// --- chat rooms ---

ChatRoom *RoomFamily::room() {
  // A window closed for good is replaced even before it is deleted. m_room then points to the new
  // one, and the late deletion of the old one does not touch it.
  if (m_room && !ClosedForGood(m_room)) return m_room;
  ChatRoom::Services s;
  s.session = m_services.session;
  s.settings = m_services.settings;
  s.sender = m_services.sender;
  // The history belongs to this object, so a fresh room window carries on with what an earlier one
  // left.
  s.history = &m_roomHistory;
  s.joins = &m_joinRequests;
  s.hooks = &m_roomHooks;
  s.floodMeters = m_windows.floodMeters();
  s.chatBudget = m_windows.chatBudget();
  ChatMain *mainWindow = m_windows.main();
  s.magnet = mainWindow->Magnet();
  s.magnetParent = mainWindow;
  s.playSound = [sounds = m_services.sounds](int soundEvent) {
    if (EventSounds *player = sounds ? sounds : EventSounds::current()) player->PlayEventSound(soundEvent);
  };
  m_room = new ChatRoom(s);
  // Each close destroys the window; the next use makes a fresh one.
  m_keeper.keepAnew(m_room);
  return m_room;
}

ChatRoom *RoomFamily::loadedRoom() const {
  return m_room;
}

// Without a room window there is no room to be in: none is made to say so.
bool RoomFamily::IsInRoom(const QString &name) {
  return m_room && m_room->IsInRoom(name);
}

// Unlike IsInRoom(), this makes the room window if there is none, before the join is asked for.
void RoomFamily::JoinRoom(const QString &name, RoomDirectory::JoinAsk ask) {
  room()->JoinRoom(name, ask);
}

void RoomFamily::ShowAlreadyInRoom(const QString &name) {
  ChatRoom *rooms = room();
  // Comes before the selected index is read, so that the typed keys go to the tab this call leaves
  // selected.
  rooms->ShowAlreadyInRoom(name);
  // Keys typed before the room's window has the keyboard go there too.
  if (rooms->tabs().find(name)) m_typeAhead.alreadyOpen(rooms->input(rooms->selectedRoomIndex()));
}

QString RoomFamily::ListActiveRooms() {
  // No room window counts as no rooms. InviteUserToRoom() passes this text on to its plan, so
  // asking for an invitation does not open a room window.
  return m_room ? m_room->ListActiveRooms() : QString();
}

int RoomFamily::ShowPMInRooms(const QString &nick, const QString &text) {
  // Zero tells the caller that the message was shown in no room.
  return m_room ? m_room->ShowPMInRooms(nick, text) : 0;
}

void RoomFamily::fillRoomHooks() {
  // The lookups print into the room by its name, found at each line.
  m_roomHooks.requestWeather = [this](const QString &room, const QString &code, int) {
    lookups()->RequestWeather(room, code);
  };
  m_roomHooks.requestRadioInfo = [this](const QString &room, int) { lookups()->RequestRadioInfo(room); };
  // The result is dropped: an address that is no stream address simply opens no player.
  m_roomHooks.playStream = [this](const QString &address) { PlayRadioStream(QUrl(address)); };
  m_roomHooks.showWindow = [this](RoomCommandKind window) { showRoomCommandWindow(window); };
  m_roomHooks.openSmileyPicker = [this](const QString &room, int roomIndex, const QPoint &at) {
    smileyPicker()->SetSmileTarget({SmileyAim::Owner::Room, roomIndex, room}, at);
  };
  m_roomHooks.openPrivate = [this](const QString &nick) { m_windows.pm()->OpenPMTab(nick); };
  m_roomHooks.isBuddy = [this](const QString &nick) { return m_windows.isBuddy(nick); };
  m_roomHooks.openTableName = [this] { return m_windows.openTableName(); };
  m_roomHooks.ignoreListChanged = [this] {
    if (ChatConfig *config = m_windows.loadedConfig()) config->refreshLists();
  };
  // Uses loadedConfig(), so asking does not make the settings window; toggleConfig below uses
  // config(), because there the window is wanted.
  m_roomHooks.configVisible = [this] {
    ChatConfig *config = m_windows.loadedConfig();
    return config && config->isVisible();
  };
  m_roomHooks.toggleConfig = [this] {
    ChatConfig *settings = m_windows.config();
    if (settings->isVisible()) {
      settings->hide();
      // The mark in the main window is taken off together with the hiding, so the two agree.
      m_windows.main()->SetToolWindowMark(ToolWindow::Config, false);
    } else {
      settings->show();
      m_windows.main()->WatchToolWindow(ToolWindow::Config);
    }
  };
}

// Translates a room command into a tool window, fetches it and brings it to the front.
// FindChannel, for example, becomes RoomList, and the room list is then requested and shown.
// Commands not named in the switch do nothing, so the About set at the start is only a first value
// and not a fallback.
void RoomFamily::showRoomCommandWindow(RoomCommandKind window) {
  ToolWindow kind = ToolWindow::About;
  switch (window) {
    case RoomCommandKind::EditProfile:
      kind = ToolWindow::EditProfile;
      break;
    case RoomCommandKind::News:
      kind = ToolWindow::News;
      break;
    case RoomCommandKind::Config:
      kind = ToolWindow::Config;
      break;
    case RoomCommandKind::FindChannel:
      kind = ToolWindow::RoomList;
      break;
    case RoomCommandKind::Format:
      kind = ToolWindow::FormatNick;
      break;
    case RoomCommandKind::About:
      kind = ToolWindow::About;
      break;
    default:
      return;
  }
  // This may give no window; then nothing is requested from the server and no mark is set.
  QWidget *shown = m_windows.toolWindow(kind, true);
  if (!shown) return;
  // The room list asks for the rooms as it comes up.
  if (kind == ToolWindow::RoomList && m_services.sender) m_services.sender->SendPacket(out::RoomGetList());
  if (shown->isMinimized()) shown->showNormal();
  shown->show();
  shown->raise();
  m_windows.main()->WatchToolWindow(kind);
}

// --- the room list, room creation and the smiley picker ---

ChatJoin *RoomFamily::roomList() {
  if (m_roomList && !ClosedForGood(m_roomList)) return m_roomList;
  ChatJoin::Services s;
  s.settings = m_services.settings;
  s.sender = m_services.sender;
  // The list gets callbacks rather than a room window: it can be open with no room window, and the
  // room window can be replaced while the list stays.
  s.isInRoom = [this](const QString &name) { return IsInRoom(name); };
  s.showAlreadyInRoom = [this](const QString &name) { ShowAlreadyInRoom(name); };
  s.passwordPrompt = [this] { return passwordPrompt(); };
  s.openCreate = [this] { OpenCreateRoom(); };
  s.joins = &m_joinRequests;
  m_roomList = new ChatJoin(std::move(s));
  // Each close destroys the list; the next use makes a fresh one.
  m_keeper.keepAnew(m_roomList);
  return m_roomList;
}

ChatJoin *RoomFamily::loadedRoomList() const {
  return m_roomList;
}

ChatCreate *RoomFamily::createRoom() {
  // Reused until closed for good, like the room list, so a second request brings back the same
  // dialog with what was typed in it.
  if (m_createRoom && !ClosedForGood(m_createRoom)) return m_createRoom;
  m_createRoom = new ChatCreate(m_services.settings, m_services.sender);
  m_createRoom->setJoinRequests(&m_joinRequests);
  m_keeper.keepAnew(m_createRoom);
  return m_createRoom;
}

ChatCreate *RoomFamily::loadedCreateRoom() const {
  return m_createRoom;
}

void RoomFamily::OpenCreateRoom() {
  ChatCreate *dialog = createRoom();
  dialog->show();
  // Clears only the minimised bit, so a maximised dialog comes back maximised; showNormal() would
  // lose that.
  if (dialog->isMinimized()) dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
  dialog->raise();
  m_windows.main()->WatchToolWindow(ToolWindow::CreateRoom);
}

ChatSmile *RoomFamily::smileyPicker() {
  return m_keeper.single(m_smile, [this] {
    ChatSmile::Services s;
    s.settings = m_services.settings;
    s.owners = &m_windows;
    // The picture is fetched from the main window when the picker asks for it, by number.
    s.picture = [this](int n) { return m_windows.main()->smileyImage(n); };
    return new ChatSmile(std::move(s));
  });
}

ChatSmile *RoomFamily::loadedSmileyPicker() const {
  return m_smile;
}

void RoomFamily::closeRoomDialogs() {
  if (m_createRoom) m_createRoom->close();
  if (m_roomList) m_roomList->close();
  // Only hidden, as the picker is a single kept window; the two dialogs above are closed and made
  // afresh at their next use.
  if (m_smile) m_smile->hide();
}

// --- room invitations ---

ChatInvite *RoomFamily::ShowRoomInvitation(const in::RoomInvitation &invitation) {
  // The verdict needs the ignore list, whether the member is in the room already, and the rooms
  // whose invitations are still open. Any verdict other than Show returns null before a window is
  // made or a sound played.
  QStringList open;
  for (const ChatInvite *w : loadedInvitations()) open.append(w->room());
  const QStringList ignore = m_services.settings ? m_services.settings->IgnoreList : QStringList();
  if (JudgeRoomInvitation(invitation.room, invitation.inviter, ignore, IsInRoom(invitation.room), open) !=
      RoomInvitationVerdict::Show)
    return nullptr;
  ChatInvite::Services s;
  s.settings = m_services.settings;
  s.sender = m_services.sender;
  s.isInRoom = [this](const QString &room) { return IsInRoom(room); };
  s.showAlreadyInRoom = [this](const QString &room) {
    // ShowAlreadyInRoom() would make a room window if there were none, so without one the call is
    // left out.
    if (m_room) ShowAlreadyInRoom(room);
  };
  // Each request gets a prompt of its own, so several invitations can ask for a password without
  // taking each other's prompt.
  s.askPassword = [this](const QString &room) { newPasswordPrompt()->AskPassword(room, false); };
  s.joins = &m_joinRequests;
  auto *window = new ChatInvite(s, invitation);
  MakeQuiet(window);
  m_invitations.removeIf([](const auto &entry) { return entry.value().isNull(); });
  // Keyed by the lower-cased name, so "Lounge" and "LOUNGE" share one entry. An entry left by an
  // invitation that has closed but is not yet deleted is overwritten here.
  m_invitations.insert(invitation.room.toLower(), window);
  m_keeper.keepAnew(window);
  // With the main window in the tray the invitation waits minimised.
  const bool mainShown = m_windows.mainVisible();
  if (EventSounds *player = m_services.sounds ? m_services.sounds : EventSounds::current())
    player->PlayEventSound(mainShown ? 4 : 5);
  if (mainShown)
    window->show();
  else
    window->showMinimized();
  return window;
}

ChatInvite *RoomFamily::loadedInvitation(const QString &room) const {
  ChatInvite *window = m_invitations.value(room.toLower());
  // A closed window still in the hash counts as none, in line with loadedInvitations().
  return window && !window->closed() ? window : nullptr;
}

QList<ChatInvite *> RoomFamily::loadedInvitations() const {
  QList<ChatInvite *> out;
  // A window that closed is on its way out, even before it is deleted.
  for (const QPointer<ChatInvite> &w : m_invitations)
    if (w && !w->closed()) out.append(w);
  return out;
}

// The plan decides between four outcomes from the nick, the member's own nick and the active
// rooms. Three end here with a box or a sent invitation; only the choice between rooms goes on to
// the chooser.
void RoomFamily::InviteUserToRoom(const QString &nick, QWidget *owner) {
  const QString myNick = m_services.session ? m_services.session->MyNick : QString();
  const InvitePlan plan = PlanInviteUser(nick, myNick, ListActiveRooms());
  switch (plan.kind) {
    case InvitePlan::Kind::Yourself:
      m_inviteBox = OpenBox(QMessageBox::Information, QStringLiteral("Error: Lazyness.."),
                            QStringLiteral("You cannot invite yourself.."), QMessageBox::Ok, owner);
      return;
    case InvitePlan::Kind::NoRooms:
      m_inviteBox = OpenBox(QMessageBox::NoIcon, QStringLiteral("Error.."),
                            QStringLiteral("No active channels present..."), QMessageBox::Ok, owner);
      return;
    case InvitePlan::Kind::Send: {
      const QString room = plan.rooms.first();
      // A nick that fails this check ends the attempt before anything is sent, and m_inviteBox
      // stays as it was.
      if (!CheckWireText(QStringLiteral("Nick"), nick, owner)) return;
      // False both without a sender and when the sender does not take the packet; the result box
      // is opened either way and told which it was.
      const bool sent = m_services.sender && m_services.sender->SendPacket(out::RoomInvite(nick, room));
      m_inviteBox = ChatSendInvite::ShowInviteResult(sent, nick, room, owner);
      return;
    }
    case InvitePlan::Kind::Choose:
      break;
  }
  openInviteChooser(nick, plan.rooms, owner);
}

// One chooser serves all callers: it is filled again for each nick, and made anew only when gone
// or closed.
void RoomFamily::openInviteChooser(const QString &nick, const QStringList &rooms, QWidget *owner) {
  if (!m_inviteChooser || m_inviteChooser->closed()) {
    m_inviteChooser = new ChatSendInvite(m_services.sender, m_services.settings, owner);
    m_keeper.keepAnew(m_inviteChooser);
  } else if (m_inviteChooser->parentWidget() != owner) {
    // The flags are passed along because setParent() without them would turn the window into a
    // plain child inside its owner. Changing the parent also hides the window, so the show()
    // further down is needed even if it was open.
    m_inviteChooser->setParent(owner, m_inviteChooser->windowFlags());
  }
  m_inviteChooser->Fill(nick, rooms);
  if (m_inviteChooser->isMinimized()) m_inviteChooser->showNormal();
  m_inviteChooser->show();
  m_inviteChooser->raise();
  m_inviteChooser->activateWindow();
}

ChatSendInvite *RoomFamily::loadedInviteChooser() const {
  return m_inviteChooser && !m_inviteChooser->closed() ? m_inviteChooser.data() : nullptr;
}

QMessageBox *RoomFamily::lastInviteBox() const {
  return m_inviteBox;
}

void RoomFamily::closeRoomInvitations() {
  for (ChatInvite *w : loadedInvitations()) w->close();
  // A chooser that exists but is not on screen is left alone.
  if (ChatSendInvite *chooser = loadedInviteChooser(); chooser && chooser->isVisible()) chooser->close();
}

// --- the rooms' tools ---

ChatDB *RoomFamily::console() {
  return m_keeper.single(m_console, [this] {
    auto *console = new ChatDB(m_services.settings, m_services.sender, m_services.session, &m_joinRequests);
    connect(console, &ChatDB::gameMenuRequested, this, [this] { m_windows.main()->EnableGameMenu(); });
    connect(console, &ChatDB::inviteRoomPickRequested, this,
            [this, console](const QString &nick, const QStringList &rooms) {
              // The console becomes the chooser's owner. The connection ends when the console is
              // destroyed, so the captured pointer is not used after that.
              openInviteChooser(nick, rooms, console);
            });
    // The console asks for the room window each time, and gets null when there is none; a stored
    // pointer would go stale, as closing destroys that window.
    console->setRooms([this]() -> ConsoleRooms * { return m_room.data(); });
    return console;
  });
}

ChatDB *RoomFamily::loadedConsole() const {
  return m_console;
}

ChatRadio *RoomFamily::loadedRadio() const {
  return m_radio;
}

void RoomFamily::setStreamPlayerSource(std::function<std::unique_ptr<StreamPlayer>()> source) {
  // Takes effect when the next radio window is made; an open one keeps its player. An empty
  // function brings back the plugin player.
  m_streamPlayers = std::move(source);
}

// The address is checked first, so a bad one returns false without opening a window. An open radio
// window is reused for the new stream, but one that is already closing is replaced.
bool RoomFamily::PlayRadioStream(const QUrl &stream) {
  if (!IsStreamUrl(stream)) return false;
  if (!m_radio || m_radio->closing()) {
    std::unique_ptr<StreamPlayer> player =
        m_streamPlayers ? m_streamPlayers() : std::make_unique<PluginStreamPlayer>();
    ChatMain *mainWindow = m_windows.main();
    m_radio = new ChatRadio(std::move(player), mainWindow->Magnet(), mainWindow);
    // The player comes and goes: forget the ones already gone.
    m_keeper.keepAnew(m_radio);
  }
  return m_radio->PlayStream(stream);
}

RoomLookups *RoomFamily::lookups() {
  if (!m_lookups) {
    m_lookups = std::make_unique<RoomLookups>(m_services.settings);
    // An answer can come in after the room window was closed or replaced, so the target is looked
    // up at that moment and may be null.
    m_lookups->setRooms([this]() -> RoomLineTarget * { return m_room.data(); });
  }
  return m_lookups.get();
}

void RoomFamily::dropLookups() {
  // A later lookup would make a new object through lookups(), so this belongs after the last use.
  m_lookups.reset();
}
