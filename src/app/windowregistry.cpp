#include "app/windowregistry.h"

#include "connection/floodmeters.h"
#include "connection/inrooms.h"
#include "connection/outrooms.h"
#include "connection/secretstore.h"
#include "connection/sender.h"
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatsrvmsg.h"
#include "directconnect/directenv.h"
#include "foundation/chatsettings.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/twips.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/chaterror.h"
#include "foundation/windows/chatupdate.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/skinnable.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/chatabout.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatbuddylisttooltip.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/maintray.h"
#include "mainwindow/windows/chatnewaway.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "mainwindow/windows/webpagewindow.h"
#include "poker/windows/frmcards.h"
#include "poker/windows/game.h"
#include "poker/windows/gamecreatetable.h"
#include "poker/windows/gamelist.h"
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

#include <QWidget>

#include <algorithm>

WindowRegistry::WindowRegistry(const Services &services, QObject *parent)
    : QObject(parent), m_services(services), m_tray(std::make_unique<MainTray>()) {
  connect(m_tray.get(), &MainTray::leftDown, this, [this] { main()->TrayLeftDown(); });
  connect(m_tray.get(), &MainTray::rightUp, this, [this] { main()->TrayRightUp(); });
  if (m_services.errorLog) {
    m_errors = std::make_unique<ChatErrorPresenter>(m_services.errorLog);
    connect(m_errors.get(), &ChatErrorPresenter::windowCreated, this, [this](ChatError *w) { adopt(w); });
  }
  // The settings window passes a new theme or translucency on to every
  // window; until it is first opened the registry does so itself.
  if (ChatSettings *settings = m_services.settings) {
    connect(settings, &ChatSettings::themeApplyRequested, this, [this] {
      if (!m_config) doAllSkins();
    });
    connect(settings, &ChatSettings::checkChanged, this,
            [this, settings](ChatSettings::Check check, int state) {
              if (!m_config && check == ChatSettings::Check::Trans)
                setTransparencyAll(state == 1, settings->Translevel * 10);
            });
  }
  fillRoomHooks();
}

WindowRegistry::~WindowRegistry() {
  m_lookups.reset();
  m_accounts.reset();
  m_errors.reset();
  m_lobby.reset();
  // Last made first: the main window outlives the tools it opened.
  for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) delete it->data();
}

template <typename T, typename Make>
T *WindowRegistry::single(QPointer<T> &slot, Make make) {
  if (!slot) {
    slot = make();
    m_made.append(slot.data());
    adopt(slot);
  }
  return slot.data();
}

namespace {

// The installer download keeps its design look: it never turns translucent;
// the smiley picker has a level of its own, set as it is aimed.
bool followsTransparency(const QWidget *window) {
  return !qobject_cast<const ChatDownloader *>(window) && !qobject_cast<const ChatSmile *>(window);
}

}  // namespace

void WindowRegistry::adopt(QWidget *window) {
  if (!window) return;
  for (const QPointer<QWidget> &known : std::as_const(m_known))
    if (known == window) return;
  m_known.removeAll(nullptr);
  m_known.append(window);
  // Every window opens at the translucency the settings give, whoever made it.
  if (m_services.settings && followsTransparency(window)) ApplyTransparency(window, *m_services.settings);
}

QList<QWidget *> WindowRegistry::loaded() const {
  QList<QWidget *> out;
  for (const QPointer<QWidget> &w : m_known)
    if (w) out.append(w);
  return out;
}

void WindowRegistry::doAllSkins() {
  for (QWidget *w : loaded())
    if (auto *skinned = dynamic_cast<Skinnable *>(w)) skinned->DoSkin();
}

void WindowRegistry::setTransparencyAll(bool enable, int alpha) {
  for (QWidget *w : loaded())
    if (followsTransparency(w)) SetTransparency(w, enable, alpha);
}

// --- windows of the whole run ---

ChatConfig *WindowRegistry::config() {
  return single(m_config, [this] {
    auto *config = new ChatConfig(m_services.settings, m_services.sounds);
    connect(config, &ChatConfig::allSkinsRequested, this, &WindowRegistry::doAllSkins);
    connect(config, &ChatConfig::transparencyAllRequested, this, &WindowRegistry::setTransparencyAll);
    connect(config, &ChatConfig::newAwayRequested, this, [this] { openNewAway(true); });
    if (SecretStore *secrets = m_services.secrets) {
      const auto showKeyring = [config, secrets] {
        config->ShowKeyringMissing(secrets->keyring() == SecretStore::Keyring::Absent);
      };
      connect(secrets, &SecretStore::keyringKnown, config, showKeyring);
      showKeyring();
    }
    return config;
  });
}

ChatMain *WindowRegistry::main() {
  if (m_main) return m_main;
  single(m_main, [this] {
    auto *main = new ChatMain(m_services.session, m_services.settings, m_tray.get());
    main->setSender(m_services.sender);
    main->setPeers(this);
    connect(main, &ChatMain::newAwayRequested, this, [this] { openNewAway(false); });
    connect(main, &ChatMain::privateMessageRequested, this,
            [this](const QString &nick) { pm()->OpenPMTab(nick); });
    connect(main, &ChatMain::chatInviteRequested, this,
            [this](const QString &nick) { InviteUserToRoom(nick, m_main); });
    connect(main, &ChatMain::buddyPresenceLine, this, [this](const QString &nick, bool online) {
      if (m_pm) m_pm->BuddyPresenceLine(nick, online);
    });
    connect(main, &ChatMain::mailPageRequested, this, [this](int page, bool mark) {
      ChatMail *window = mail();
      window->ShowMailPage(page == ChatMail::Compose ? ChatMail::Compose : ChatMail::Inbox);
      if (mark) m_main->WatchToolWindow(ToolWindow::Mail);
    });
    return main;
  });
  for (const auto &made : std::as_const(m_mainMade)) made(m_main);
  return m_main;
}

ChatMain *WindowRegistry::loadedMain() const {
  return m_main;
}

void WindowRegistry::whenMainMade(std::function<void(ChatMain *)> made) {
  if (m_main) made(m_main);
  m_mainMade.append(std::move(made));
}

ChatLogin *WindowRegistry::login() {
  return single(m_login, [this] {
    auto *login = new ChatLogin(m_services.session, m_services.settings, m_services.secrets);
    connect(login, &ChatLogin::windowCreated, this, &WindowRegistry::adopt);
    return login;
  });
}

ChatLogin *WindowRegistry::loadedLogin() const {
  return m_login;
}

// --- notices ---

ChatSrvMSG *WindowRegistry::loadedServerNotice() const {
  return m_serverNotice;
}

ChatUpdate *WindowRegistry::loadedNewVersionNotice() const {
  return m_newVersion;
}

ChatError *WindowRegistry::loadedErrorWindow() const {
  return m_errors ? m_errors->window() : nullptr;
}

ChatSrvMSG *WindowRegistry::serverNotice() {
  return single(m_serverNotice, [this] { return new ChatSrvMSG(m_services.settings); });
}

ChatUpdate *WindowRegistry::newVersionNotice() {
  return single(m_newVersion, [this] {
    auto *notice = new ChatUpdate;
    notice->setDownloaderSource([this] {
      auto *downloader = new ChatDownloader;
      adopt(downloader);
      return downloader;
    });
    return notice;
  });
}

// --- main-window tools ---

ChatNews *WindowRegistry::news() {
  return single(m_news, [this] { return new ChatNews(m_services.settings); });
}

ChatHelp *WindowRegistry::help() {
  return single(m_help, [this] { return new ChatHelp(m_services.settings); });
}

ChatAbout *WindowRegistry::about() {
  return single(m_about, [this] { return new ChatAbout(m_services.settings); });
}

AccountWindows *WindowRegistry::accounts() {
  if (!m_accounts) {
    AccountWindows::Context context{m_services.sender, m_services.session, m_services.settings, {}, {}};
    context.accounts = [this] { return &login()->accounts(); };
    context.storeRegisteredAccount = [this](const QString &nick, const QString &password) {
      login()->StoreRegisteredAccount(nick, password);
    };
    m_accounts = std::make_unique<AccountWindows>(context);
    connect(m_accounts.get(), &AccountWindows::windowCreated, this, &WindowRegistry::adopt);
  }
  return m_accounts.get();
}

ChatBuddy *WindowRegistry::buddyEditor() {
  return single(m_buddyEditor, [this] {
    auto *editor = new ChatBuddy(&main()->buddies(), m_services.session, m_services.settings);
    editor->setSender(m_services.sender);
    return editor;
  });
}

ChatBuddy *WindowRegistry::loadedBuddyEditor() const {
  return m_buddyEditor;
}

// --- poker tables ---

Game *WindowRegistry::OpenTableWindow() {
  Game::Services services;
  services.session = m_services.session;
  services.settings = m_services.settings;
  services.sender = m_services.sender;
  services.cards = cardStore();
  ChatMain *mainWindow = main();
  services.magnet = mainWindow->Magnet();
  services.magnetParent = mainWindow;
  if (EventSounds *sounds = m_services.sounds)
    services.playSound = [sounds](int soundEvent) { sounds->PlayEventSound(soundEvent); };
  services.openPrivate = [this](const QString &nick) { pm()->OpenPMTab(nick); };
  services.isBuddy = [this](const QString &nick) { return m_main && m_main->buddies().IsBuddy(nick); };
  services.openSmileys = [this](Game *table, const QPoint &at) {
    smileyPicker()->SetSmileTarget({SmileyAim::Owner::Table, 0, table->TableName()}, at);
  };
  auto *table = new Game(services);
  // Tables come and go all evening: forget the ones already gone.
  m_made.removeAll(nullptr);
  m_made.append(table);
  adopt(table);
  m_tables.removeAll(nullptr);
  m_tables.append(table);
  return table;
}

QList<Game *> WindowRegistry::FindTableWindow(const QString &table) const {
  QList<Game *> found;
  for (Game *g : loadedTables())
    if (g->isNamed(table)) found.append(g);
  return found;
}

QList<Game *> WindowRegistry::loadedTables() const {
  QList<Game *> out;
  // A window that closed is on its way out, even before it is deleted.
  for (const QPointer<Game> &g : m_tables)
    if (g && !g->closed()) out.append(g);
  return out;
}

void WindowRegistry::RefuseTable(const QString &table) {
  tableLobby()->RefuseTooManyTables(table);
}

void WindowRegistry::closeAllTables() {
  for (Game *g : loadedTables()) g->close();
}

const frmCards *WindowRegistry::cardStore() {
  if (!m_cards) m_cards = std::make_unique<frmCards>();
  return m_cards.get();
}

TableLobby *WindowRegistry::tableLobby() {
  if (!m_lobby) {
    TableLobby::Services s;
    s.session = m_services.session;
    s.settings = m_services.settings;
    s.sender = m_services.sender;
    s.tables = this;
    s.sharedPasswordPrompt = [this] { return passwordPrompt(); };
    s.newPasswordPrompt = [this] { return newPasswordPrompt(); };
    s.mainShown = [this] { return m_main && m_main->isVisible(); };
    if (EventSounds *sounds = m_services.sounds)
      s.playSound = [sounds](int soundEvent) { sounds->PlayEventSound(soundEvent); };
    s.adopt = [this](QWidget *window) { adopt(window); };
    s.markToolWindow = [this](ToolWindow kind) { main()->WatchToolWindow(kind); };
    m_lobby = std::make_unique<TableLobby>(std::move(s));
  }
  return m_lobby.get();
}

// --- password prompts ---

ChatPassword *WindowRegistry::passwordPrompt() {
  if (!m_passwordPrompt) m_passwordPrompt = newPasswordPrompt();
  return m_passwordPrompt;
}

ChatPassword *WindowRegistry::newPasswordPrompt() {
  auto *prompt = new ChatPassword(m_services.sender, m_services.settings);
  m_made.removeAll(nullptr);
  m_made.append(prompt);
  adopt(prompt);
  m_passwordPrompts.removeAll(nullptr);
  m_passwordPrompts.append(prompt);
  return prompt;
}

QList<ChatPassword *> WindowRegistry::loadedPasswordPrompts() const {
  QList<ChatPassword *> out;
  for (const QPointer<ChatPassword> &p : m_passwordPrompts)
    if (p) out.append(p);
  return out;
}

void WindowRegistry::closePasswordPrompts() {
  for (ChatPassword *p : loadedPasswordPrompts()) p->close();
}

// --- member services ---

ChatMail *WindowRegistry::mail() {
  return single(m_mail, [this] {
    auto *window = new ChatMail(m_services.settings, m_services.sender);
    connect(window, &ChatMail::mailCountChanged, this, [this](int count) { main()->ShowMailCount(count); });
    return window;
  });
}

ChatMail *WindowRegistry::loadedMail() const {
  return m_mail;
}

ChatSearch *WindowRegistry::search() {
  return single(m_search, [this] {
    auto *window = new ChatSearch(m_services.settings, m_services.sender, [this](const QString &nick) {
      return m_main && m_main->buddies().IsBuddy(nick);
    });
    connect(window, &ChatSearch::mailToRequested, this,
            [this](const QString &nick) { mail()->ComposeTo(nick, QStringLiteral("Search Contact")); });
    return window;
  });
}

ChatSearch *WindowRegistry::loadedSearch() const {
  return m_search;
}

ChatProfile *WindowRegistry::profile(const QString &nick, ChatProfile::Start start) {
  QPointer<ChatProfile> &slot = m_profiles[nick.toLower()];
  if (!slot) {
    slot = new ChatProfile(nick, start, m_services.settings);
    connect(slot, &ChatProfile::radioRequested, this,
            [this](const QUrl &stream) { PlayRadioStream(stream); });
    m_made.append(slot.data());
    adopt(slot);
  }
  return slot;
}

ChatProfile *WindowRegistry::loadedProfile(const QString &nick) const {
  return m_profiles.value(nick.toLower());
}

void WindowRegistry::ShowProfile(const QString &nick, const QString &html, ChatProfile::Start start) {
  const bool open = loadedProfile(nick) != nullptr;
  ChatProfile *window = profile(nick, start);
  if (!open) window->show();
  window->ShowProfile(html);
}

ChatUpdateProfile *WindowRegistry::updateProfile() {
  return single(m_updateProfile, [this] {
    auto *window = new ChatUpdateProfile(m_services.settings, m_services.sender);
    connect(window, &ChatUpdateProfile::previewRequested, this, [this](const QString &html) {
      ShowProfile(m_services.session ? m_services.session->MyNick : QString(), html,
                  ChatProfile::Start::Preview);
    });
    return window;
  });
}

ChatUpdateProfile *WindowRegistry::loadedUpdateProfile() const {
  return m_updateProfile;
}

ChatNewAway *WindowRegistry::newAway() {
  return single(m_newAway, [this] {
    auto *window = new ChatNewAway(m_services.settings, m_services.sender, main());
    connect(window, &ChatNewAway::awayMessagesChanged, this, [this] {
      if (m_config) m_config->refreshLists();
    });
    return window;
  });
}

ChatNewAway *WindowRegistry::loadedNewAway() const {
  return m_newAway;
}

void WindowRegistry::openNewAway(bool fromSettings) {
  if (m_newAway && m_newAway->isVisible()) return;
  if (fromSettings)
    newAway()->OpenFromSettings();
  else
    newAway()->OpenModal();
}

// --- private messages ---

ChatPM *WindowRegistry::pm() {
  return single(m_pm, [this] {
    ChatPM::Services s;
    Session *session = m_services.session;
    ChatSettings *settings = m_services.settings;
    Sender *sender = m_services.sender;
    s.session = session;
    s.settings = settings;
    s.sender = sender;
    s.errorLog = m_services.errorLog;
    s.link.serverConnected = [session] { return session && session->LoggedIn; };
    s.link.SendPacket = [sender](const OutMessage &message) {
      if (sender) sender->SendPacket(message);
    };
    s.link.myNick = [session] { return session ? session->MyNick : QString(); };
    s.link.options = [settings] { return settings ? linkOptionsFrom(*settings) : LinkOptions{}; };
    if (session && session->PacketTag > 0) s.link.packetTag = session->PacketTag;
    s.link.downloadFolder = AppPath(QStringLiteral("downloaded"));
    ChatMain *mainWindow = main();
    s.magnet = mainWindow->Magnet();
    s.magnetParent = mainWindow;
    EventSounds *sounds = m_services.sounds;
    s.playSound = [sounds](int soundEvent) {
      if (EventSounds *player = sounds ? sounds : EventSounds::current()) player->PlayEventSound(soundEvent);
    };
    s.mainVisible = [this] { return m_main && m_main->isVisible(); };
    s.isBuddy = [this](const QString &nick) { return m_main && m_main->buddies().IsBuddy(nick); };
    s.startCapture = [this](const ChatCaptureRectangle::Target &target, bool minimiseFirst) {
      startCapture(target, minimiseFirst);
    };
    s.ignoreListChanged = [this] {
      if (m_config) m_config->refreshLists();
    };
    s.showSettingsPage = [this](int page) { config()->ShowConfigPage(page); };
    s.joinRoom = [this](const QString &room) { JoinRoom(room, JoinAsk::RoomLink); };
    s.openSmileys = [this](int slot, const QPoint &at) {
      smileyPicker()->SetSmileTarget({SmileyAim::Owner::Private, slot, {}},
                                     at - QPoint(twips::toPixels(5750), twips::toPixels(2900)));
    };
    s.inviteToRoom = [this](const QString &nick, QWidget *owner) { InviteUserToRoom(nick, owner); };
    auto *window = new ChatPM(s);
    if (m_floodMeters) m_floodMeters->add(window->floodMeter());
    return window;
  });
}

ChatPM *WindowRegistry::loadedPM() const {
  return m_pm;
}

// --- chat rooms ---

ChatRoom *WindowRegistry::room() {
  if (m_room) return m_room;
  ChatRoom::Services s;
  s.session = m_services.session;
  s.settings = m_services.settings;
  s.sender = m_services.sender;
  s.history = &m_roomHistory;
  s.hooks = &m_roomHooks;
  s.floodMeters = m_floodMeters;
  ChatMain *mainWindow = main();
  s.magnet = mainWindow->Magnet();
  s.magnetParent = mainWindow;
  s.playSound = [sounds = m_services.sounds](int soundEvent) {
    if (EventSounds *player = sounds ? sounds : EventSounds::current()) player->PlayEventSound(soundEvent);
  };
  m_room = new ChatRoom(s);
  // Each close destroys the window; the next use makes a fresh one.
  m_made.removeAll(nullptr);
  m_made.append(m_room.data());
  adopt(m_room);
  return m_room;
}

ChatRoom *WindowRegistry::loadedRoom() const {
  return m_room;
}

// Without a room window there is no room to be in: none is made to say so.
bool WindowRegistry::IsInRoom(const QString &name) {
  return m_room && m_room->IsInRoom(name);
}

void WindowRegistry::JoinRoom(const QString &name, JoinAsk ask) {
  room()->JoinRoom(name, ask);
}

QString WindowRegistry::ListActiveRooms() {
  return m_room ? m_room->ListActiveRooms() : QString();
}

int WindowRegistry::ShowPMInRooms(const QString &nick, const QString &text) {
  return m_room ? m_room->ShowPMInRooms(nick, text) : 0;
}

void WindowRegistry::fillRoomHooks() {
  // The lookups print into the room by its name, found at each line.
  m_roomHooks.requestWeather = [this](const QString &room, const QString &code, int) {
    lookups()->RequestWeather(room, code);
  };
  m_roomHooks.requestRadioInfo = [this](const QString &room, int) { lookups()->RequestRadioInfo(room); };
  m_roomHooks.playStream = [this](const QString &address) { PlayRadioStream(QUrl(address)); };
  m_roomHooks.showWindow = [this](RoomCommandKind window) { showRoomCommandWindow(window); };
  m_roomHooks.openSmileyPicker = [this](const QString &room, int roomIndex, const QPoint &at) {
    smileyPicker()->SetSmileTarget({SmileyAim::Owner::Room, roomIndex, room}, at);
  };
  m_roomHooks.openPrivate = [this](const QString &nick) { pm()->OpenPMTab(nick); };
  m_roomHooks.isBuddy = [this](const QString &nick) { return m_main && m_main->buddies().IsBuddy(nick); };
  m_roomHooks.openTableName = [this] { return openTableName(); };
  m_roomHooks.ignoreListChanged = [this] {
    if (m_config) m_config->refreshLists();
  };
  m_roomHooks.configVisible = [this] { return m_config && m_config->isVisible(); };
  m_roomHooks.toggleConfig = [this] {
    ChatConfig *settings = config();
    if (settings->isVisible()) {
      settings->hide();
      main()->SetToolWindowMark(ToolWindow::Config, false);
    } else {
      settings->show();
      main()->WatchToolWindow(ToolWindow::Config);
    }
  };
}

void WindowRegistry::showRoomCommandWindow(RoomCommandKind window) {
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
  QWidget *shown = toolWindow(kind, true);
  if (!shown) return;
  // The room list asks for the rooms as it comes up.
  if (kind == ToolWindow::RoomList && m_services.sender) m_services.sender->SendPacket(out::RoomGetList());
  if (shown->isMinimized()) shown->showNormal();
  shown->show();
  shown->raise();
  main()->WatchToolWindow(kind);
}

// --- the room list, room creation and the smiley picker ---

ChatJoin *WindowRegistry::roomList() {
  if (m_roomList) return m_roomList;
  ChatJoin::Services s;
  s.settings = m_services.settings;
  s.sender = m_services.sender;
  s.isInRoom = [this](const QString &name) { return IsInRoom(name); };
  s.showAlreadyInRoom = [this](const QString &name) { room()->ShowAlreadyInRoom(name); };
  s.passwordPrompt = [this] { return passwordPrompt(); };
  s.openCreate = [this] { OpenCreateRoom(); };
  m_roomList = new ChatJoin(std::move(s));
  // Each close destroys the list; the next use makes a fresh one.
  m_made.removeAll(nullptr);
  m_made.append(m_roomList.data());
  adopt(m_roomList);
  return m_roomList;
}

ChatJoin *WindowRegistry::loadedRoomList() const {
  return m_roomList;
}

ChatCreate *WindowRegistry::createRoom() {
  if (m_createRoom) return m_createRoom;
  m_createRoom = new ChatCreate(m_services.settings, m_services.sender);
  m_made.removeAll(nullptr);
  m_made.append(m_createRoom.data());
  adopt(m_createRoom);
  return m_createRoom;
}

ChatCreate *WindowRegistry::loadedCreateRoom() const {
  return m_createRoom;
}

void WindowRegistry::OpenCreateRoom() {
  ChatCreate *dialog = createRoom();
  dialog->show();
  if (dialog->isMinimized()) dialog->setWindowState(dialog->windowState() & ~Qt::WindowMinimized);
  dialog->raise();
  main()->WatchToolWindow(ToolWindow::CreateRoom);
}

ChatSmile *WindowRegistry::smileyPicker() {
  return single(m_smile, [this] {
    ChatSmile::Services s;
    s.settings = m_services.settings;
    s.owners = this;
    s.picture = [this](int n) { return main()->smileyImage(n); };
    return new ChatSmile(std::move(s));
  });
}

ChatSmile *WindowRegistry::loadedSmileyPicker() const {
  return m_smile;
}

bool WindowRegistry::SendSmiley(const SmileyAim &aim, const QString &code) {
  switch (aim.owner) {
    case SmileyAim::Owner::Room:
      return m_room && m_room->SendSmiley(aim.ref, aim.target, code);
    case SmileyAim::Owner::Private:
      return m_pm && m_pm->SendSmiley(code);
    case SmileyAim::Owner::Table: {
      const QList<Game *> tables = FindTableWindow(aim.target);
      if (tables.isEmpty()) return false;
      tables.first()->SendSmiley(code);
      return true;
    }
  }
  return false;
}

bool WindowRegistry::InsertSmiley(const SmileyAim &aim, const QString &code) {
  switch (aim.owner) {
    case SmileyAim::Owner::Room:
      return m_room && m_room->InsertSmiley(aim.ref, code);
    case SmileyAim::Owner::Private:
      if (!m_pm) return false;
      m_pm->InsertIntoInput(aim.ref, code);
      return true;
    case SmileyAim::Owner::Table: {
      const QList<Game *> tables = FindTableWindow(aim.target);
      if (tables.isEmpty()) return false;
      tables.first()->InsertSmiley(code);
      return true;
    }
  }
  return false;
}

void WindowRegistry::closeRoomDialogs() {
  if (m_createRoom) m_createRoom->close();
  if (m_roomList) m_roomList->close();
  if (m_smile) m_smile->hide();
}

// --- room invitations ---

ChatInvite *WindowRegistry::ShowRoomInvitation(const in::RoomInvitation &invitation) {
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
    if (m_room) m_room->ShowAlreadyInRoom(room);
  };
  s.askPassword = [this](const QString &room) { newPasswordPrompt()->AskPassword(room, false); };
  auto *window = new ChatInvite(s, invitation);
  m_invitations.removeIf([](const auto &entry) { return entry.value().isNull(); });
  m_invitations.insert(invitation.room.toLower(), window);
  m_made.removeAll(nullptr);
  m_made.append(window);
  adopt(window);
  // With the main window in the tray the invitation waits minimised.
  const bool mainShown = m_main && m_main->isVisible();
  if (EventSounds *player = m_services.sounds ? m_services.sounds : EventSounds::current())
    player->PlayEventSound(mainShown ? 4 : 5);
  if (mainShown)
    window->show();
  else
    window->showMinimized();
  return window;
}

ChatInvite *WindowRegistry::loadedInvitation(const QString &room) const {
  ChatInvite *window = m_invitations.value(room.toLower());
  return window && !window->closed() ? window : nullptr;
}

QList<ChatInvite *> WindowRegistry::loadedInvitations() const {
  QList<ChatInvite *> out;
  // A window that closed is on its way out, even before it is deleted.
  for (const QPointer<ChatInvite> &w : m_invitations)
    if (w && !w->closed()) out.append(w);
  return out;
}

void WindowRegistry::InviteUserToRoom(const QString &nick, QWidget *owner) {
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
      if (!CheckWireText(QStringLiteral("Nick"), nick, owner)) return;
      const bool sent = m_services.sender && m_services.sender->SendPacket(out::RoomInvite(nick, room));
      m_inviteBox = ChatSendInvite::ShowInviteResult(sent, nick, room, owner);
      return;
    }
    case InvitePlan::Kind::Choose:
      break;
  }
  openInviteChooser(nick, plan.rooms, owner);
}

void WindowRegistry::openInviteChooser(const QString &nick, const QStringList &rooms, QWidget *owner) {
  if (!m_inviteChooser || m_inviteChooser->closed()) {
    m_inviteChooser = new ChatSendInvite(m_services.sender, m_services.settings, owner);
    m_made.removeAll(nullptr);
    m_made.append(m_inviteChooser.data());
    adopt(m_inviteChooser);
  } else if (m_inviteChooser->parentWidget() != owner) {
    m_inviteChooser->setParent(owner, m_inviteChooser->windowFlags());
  }
  m_inviteChooser->Fill(nick, rooms);
  if (m_inviteChooser->isMinimized()) m_inviteChooser->showNormal();
  m_inviteChooser->show();
  m_inviteChooser->raise();
  m_inviteChooser->activateWindow();
}

ChatSendInvite *WindowRegistry::loadedInviteChooser() const {
  return m_inviteChooser && !m_inviteChooser->closed() ? m_inviteChooser.data() : nullptr;
}

QMessageBox *WindowRegistry::lastInviteBox() const {
  return m_inviteBox;
}

void WindowRegistry::closeRoomInvitations() {
  for (ChatInvite *w : loadedInvitations()) w->close();
  if (ChatSendInvite *chooser = loadedInviteChooser(); chooser && chooser->isVisible()) chooser->close();
}

// --- the rooms' tools ---

ChatDB *WindowRegistry::console() {
  return single(m_console, [this] {
    auto *console = new ChatDB(m_services.settings, m_services.sender, m_services.session);
    connect(console, &ChatDB::gameMenuRequested, this, [this] { main()->EnableGameMenu(); });
    connect(console, &ChatDB::inviteRoomPickRequested, this,
            [this, console](const QString &nick, const QStringList &rooms) {
              openInviteChooser(nick, rooms, console);
            });
    console->setRooms([this]() -> ConsoleRooms * { return m_room.data(); });
    return console;
  });
}

ChatDB *WindowRegistry::loadedConsole() const {
  return m_console;
}

ChatRadio *WindowRegistry::loadedRadio() const {
  return m_radio;
}

void WindowRegistry::setStreamPlayerSource(std::function<std::unique_ptr<StreamPlayer>()> source) {
  m_streamPlayers = std::move(source);
}

bool WindowRegistry::PlayRadioStream(const QUrl &stream) {
  if (!IsStreamUrl(stream)) return false;
  if (!m_radio || m_radio->closing()) {
    std::unique_ptr<StreamPlayer> player =
        m_streamPlayers ? m_streamPlayers() : std::make_unique<PluginStreamPlayer>();
    ChatMain *mainWindow = main();
    m_radio = new ChatRadio(std::move(player), mainWindow->Magnet(), mainWindow);
    // The player comes and goes: forget the ones already gone.
    m_made.removeAll(nullptr);
    m_made.append(m_radio.data());
    adopt(m_radio);
  }
  return m_radio->PlayStream(stream);
}

RoomLookups *WindowRegistry::lookups() {
  if (!m_lookups) {
    m_lookups = std::make_unique<RoomLookups>(m_services.settings);
    m_lookups->setRooms([this]() -> RoomLineTarget * { return m_room.data(); });
  }
  return m_lookups.get();
}

// --- screenshots ---

ChatCaptureRectangle *WindowRegistry::startCapture(ChatCaptureRectangle::Target target, bool minimiseFirst) {
  if (!ChatCaptureRectangle::CanStart(target)) return nullptr;
  delete m_capture.data();
  m_capture = new ChatCaptureRectangle(std::move(target));
  adopt(m_capture);
  m_capture->StartCapture(minimiseFirst);
  return m_capture;
}

// --- what the main window reaches ---

QWidget *WindowRegistry::toolWindow(ToolWindow kind, bool create) {
  switch (kind) {
    case ToolWindow::News:
      return create ? news() : m_news.data();
    case ToolWindow::Help:
      return create ? help() : m_help.data();
    case ToolWindow::About:
      return create ? about() : m_about.data();
    case ToolWindow::Config:
      return create ? config() : m_config.data();
    case ToolWindow::ChangePassword:
      return create ? accounts()->createChangePassword() : accounts()->changePasswordWindow();
    case ToolWindow::FormatNick:
      return create ? accounts()->createFormatNick() : accounts()->formatNickWindow();
    case ToolWindow::AccountDetails:
      return accounts()->detailsWindow();
    case ToolWindow::BuddyEditor:
      return create ? buddyEditor() : m_buddyEditor.data();
    case ToolWindow::MemberSearch:
      return create ? search() : m_search.data();
    case ToolWindow::EditProfile:
      return create ? updateProfile() : m_updateProfile.data();
    case ToolWindow::Mail:
      return create ? mail() : m_mail.data();
    case ToolWindow::NewAway:
      return create ? newAway() : m_newAway.data();
    case ToolWindow::TableList:
      return create ? tableLobby()->tableList() : tableLobby()->loadedTableList();
    case ToolWindow::CreateTable:
      return create ? tableLobby()->createTable() : tableLobby()->loadedCreateTable();
    case ToolWindow::Console:
      return create ? console() : m_console.data();
    case ToolWindow::CreateRoom:
      return create ? createRoom() : m_createRoom.data();
    case ToolWindow::RoomList:
      return create ? roomList() : m_roomList.data();
  }
  return nullptr;
}

QWidget *WindowRegistry::visibleRegistration() {
  QWidget *form = m_accounts ? m_accounts->registerWindow() : nullptr;
  return form && form->isVisible() ? form : nullptr;
}

QWidget *WindowRegistry::loginWindow() {
  return login();
}

ChatBuddylistTooltip *WindowRegistry::buddyTooltip() {
  return single(m_buddyTooltip, [this] { return new ChatBuddylistTooltip(m_services.settings); });
}

QString WindowRegistry::openTableName() {
  for (Game *g : loadedTables())
    if (!g->TableName().isEmpty()) return g->TableName();
  return {};
}
