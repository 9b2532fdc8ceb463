/*
 * Makes the long-lived windows on first use, wires their signals to one another, and passes
 * requests for other kinds on to the families. Each window sits in a QPointer slot filled through
 * m_keeper.single(), so the slot of a destroyed window reads null and the next call makes a fresh
 * one. The loaded accessors only read a slot and may return null. Requests that cross from one
 * window to another arrive here as signals or as interface calls.
 */
#include "app/windowregistry.h"

#include "connection/secretstore.h"
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/chatconfig.h"
#include "foundation/windows/chatdownloader.h"
#include "foundation/windows/chaterror.h"
#include "foundation/windows/chatupdate.h"
#include "mainwindow/windows/chatabout.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatnewaway.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "mainwindow/windows/maintray.h"
#include "mainwindow/windows/webpagewindow.h"
#include "poker/windows/game.h"
#include "poker/windows/gamecreatetable.h"
#include "poker/windows/gamelist.h"
#include "privatemessages/windows/chatpm.h"
#include "rooms/windows/chatcreate.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatroom.h"

#include <QWidget>

#include <utility>

WindowRegistry::WindowRegistry(const Services &services, QObject *parent)
    : QObject(parent), m_keeper(services), m_tray(std::make_unique<MainTray>()) {
  connect(m_tray.get(), &MainTray::leftDown, this, [this] { main()->TrayLeftDown(); });
  connect(m_tray.get(), &MainTray::rightUp, this, [this] { main()->TrayRightUp(); });
  // Without an error log m_errors stays null, and loadedErrorWindow() then answers null.
  if (m_services.errorLog) {
    m_errors = std::make_unique<ChatErrorPresenter>(m_services.errorLog);
    // The presenter makes this window itself, so it is adopted, not kept: it follows the theme,
    // but deleteMade() does not delete it.
    connect(m_errors.get(), &ChatErrorPresenter::windowCreated, this, [this](ChatError *w) { adopt(w); });
  }
  // The settings window passes a new theme or translucency on to every
  // window; until it is first opened the registry does so itself.
  if (ChatSettings *settings = m_services.settings) {
    connect(settings, &ChatSettings::themeApplyRequested, this, [this] {
      // m_config is tested when the signal arrives, not when it is connected, so the registry
      // takes over again should the settings window be destroyed.
      if (!m_config) doAllSkins();
    });
    connect(settings, &ChatSettings::checkChanged, this,
            [this, settings](ChatSettings::Check check, int state) {
              // Only state 1 turns translucency on. The level is scaled by ten: a Translevel of 7
              // is passed on as alpha 70.
              if (!m_config && check == ChatSettings::Check::Trans)
                setTransparencyAll(state == 1, settings->Translevel * 10);
            });
  }
}

// The main window was given a plain pointer to m_tray. Deleting the windows in this body, before
// the members are destroyed, means the tray is still there while they go. Windows that are already
// gone read null in the keeper's list, and deleting null does nothing.
WindowRegistry::~WindowRegistry() {
  m_rooms.dropLookups();
  m_accounts.dropAccounts();
  m_errors.reset();
  m_poker.dropLobby();
  // Last made first: the main window outlives the tools it opened.
  m_keeper.deleteMade();
}

// --- windows of the whole run ---

ChatConfig *WindowRegistry::config() {
  return m_keeper.single(m_config, [this] {
    auto *config = new ChatConfig(m_services.settings, m_services.sounds);
    connect(config, &ChatConfig::allSkinsRequested, this, &WindowRegistry::doAllSkins);
    connect(config, &ChatConfig::transparencyAllRequested, this, &WindowRegistry::setTransparencyAll);
    connect(config, &ChatConfig::newAwayRequested, this, [this] { m_members.openNewAway(true); });
    if (SecretStore *secrets = m_services.secrets) {
      // Run once directly as well as on the signal, since the keyring's state may have become
      // known before this window was made. With config as the connection's context, the connection
      // ends with the window and the captured pointer is not used after it.
      const auto showKeyring = [config, secrets] {
        config->ShowKeyringMissing(secrets->keyring() == SecretStore::Keyring::Absent);
      };
      connect(secrets, &SecretStore::keyringKnown, config, showKeyring);
      showKeyring();
    }
    return config;
  });
}

ChatConfig *WindowRegistry::loadedConfig() const {
  return m_config;
}

ChatMain *WindowRegistry::main() {
  // This early return keeps the steps in m_mainMade from running again on each call.
  if (m_main) return m_main;
  // The slot is filled only when the lambda returns, so nothing inside it may call main(): a
  // nested call would find the slot empty and make a second window.
  m_keeper.single(m_main, [this] {
    auto *main = new ChatMain(m_services.session, m_services.settings, m_tray.get());
    main->setSender(m_services.sender);
    main->setPeers(this);
    connect(main, &ChatMain::newAwayRequested, this, [this] { m_members.openNewAway(false); });
    connect(main, &ChatMain::privateMessageRequested, this,
            [this](const QString &nick) { pm()->OpenPMTab(nick); });
    connect(main, &ChatMain::chatInviteRequested, this,
            [this](const QString &nick) { InviteUserToRoom(nick, m_main); });
    connect(main, &ChatMain::buddyPresenceLine, this, [this](const QString &nick, bool online) {
      // A presence change does not make the private-message window; without one the line is
      // dropped.
      if (ChatPM *pm = loadedPM()) pm->BuddyPresenceLine(nick, online);
    });
    connect(main, &ChatMain::mailPageRequested, this, [this](int page, bool mark) {
      ChatMail *window = mail();
      // A page other than Compose opens the inbox.
      window->ShowMailPage(page == ChatMail::Compose ? ChatMail::Compose : ChatMail::Inbox);
      if (mark) m_main->WatchToolWindow(ToolWindow::Mail);
    });
    return main;
  });
  // The slot is already filled here, so a step that calls main() gets this same window back.
  for (const auto &made : std::as_const(m_mainMade)) made(m_main);
  return m_main;
}

ChatMain *WindowRegistry::loadedMain() const {
  return m_main;
}

bool WindowRegistry::mainVisible() const {
  return m_main && m_main->isVisible();
}

bool WindowRegistry::isBuddy(const QString &nick) const {
  return m_main && m_main->buddies().IsBuddy(nick);
}

void WindowRegistry::whenMainMade(std::function<void(ChatMain *)> made) {
  if (m_main) made(m_main);
  // Stored even when it has just run, so that a main window made anew later gets the step too.
  m_mainMade.append(std::move(made));
}

ChatLogin *WindowRegistry::login() {
  return m_keeper.single(m_login, [this] {
    auto *login = new ChatLogin(m_services.session, m_services.settings, m_services.secrets);
    // Windows the login opens by itself are announced this way, and so join the theme and the
    // transparency.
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
  return m_keeper.single(m_serverNotice, [this] { return new ChatSrvMSG(m_services.settings); });
}

ChatUpdate *WindowRegistry::newVersionNotice() {
  return m_keeper.single(m_newVersion, [this] {
    auto *notice = new ChatUpdate;
    // The downloader is made only when the notice asks for one, a new one each time. It is
    // adopted, so the keeper does not delete it at the end.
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
  return m_keeper.single(m_news, [this] { return new ChatNews(m_services.settings); });
}

ChatHelp *WindowRegistry::help() {
  return m_keeper.single(m_help, [this] { return new ChatHelp(m_services.settings); });
}

ChatAbout *WindowRegistry::about() {
  return m_keeper.single(m_about, [this] { return new ChatAbout(m_services.settings); });
}

// --- the smiley picker's owners ---

bool WindowRegistry::SendSmiley(const SmileyAim &aim, const QString &code) {
  // Looks only among loaded windows, so a picker whose owner has closed gets false instead of
  // reopening it. A conversation needs neither ref nor target, while a table is found by its name
  // in target and the first match is used.
  switch (aim.owner) {
    case SmileyAim::Owner::Room: {
      ChatRoom *room = loadedRoom();
      return room && room->SendSmiley(aim.ref, aim.target, code);
    }
    case SmileyAim::Owner::Private: {
      ChatPM *pm = loadedPM();
      return pm && pm->SendSmiley(code);
    }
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
    case SmileyAim::Owner::Room: {
      ChatRoom *room = loadedRoom();
      return room && room->InsertSmiley(aim.ref, code);
    }
    case SmileyAim::Owner::Private: {
      ChatPM *pm = loadedPM();
      if (!pm) return false;
      // Unlike sending, inserting needs aim.ref here, to say which input takes the code.
      pm->InsertIntoInput(aim.ref, code);
      return true;
    }
    case SmileyAim::Owner::Table: {
      const QList<Game *> tables = FindTableWindow(aim.target);
      if (tables.isEmpty()) return false;
      tables.first()->InsertSmiley(code);
      return true;
    }
  }
  return false;
}

// --- what the main window reaches ---

QWidget *WindowRegistry::toolWindow(ToolWindow kind, bool create) {
  // With create false the answer may be null. There is no default case, so a compiler that checks
  // enum switches can point out a kind that was added without one.
  switch (kind) {
    case ToolWindow::News:
      // data() gives both branches the same plain pointer type; a QPointer beside a plain pointer
      // would make the conditional ambiguous.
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
      // The create flag is not consulted for this kind: either way the caller gets what
      // detailsWindow() returns.
      return accounts()->detailsWindow();
    case ToolWindow::BuddyEditor:
      return create ? buddyEditor() : loadedBuddyEditor();
    case ToolWindow::MemberSearch:
      return create ? search() : loadedSearch();
    case ToolWindow::EditProfile:
      return create ? updateProfile() : loadedUpdateProfile();
    case ToolWindow::Mail:
      return create ? mail() : loadedMail();
    case ToolWindow::NewAway:
      return create ? newAway() : loadedNewAway();
    case ToolWindow::TableList:
      return create ? tableLobby()->tableList() : tableLobby()->loadedTableList();
    case ToolWindow::CreateTable:
      return create ? tableLobby()->createTable() : tableLobby()->loadedCreateTable();
    case ToolWindow::Console:
      return create ? console() : loadedConsole();
    case ToolWindow::CreateRoom:
      return create ? createRoom() : loadedCreateRoom();
    case ToolWindow::RoomList:
      return create ? roomList() : loadedRoomList();
  }
  return nullptr;
}

// Makes the login window when there is none, so this is more than a lookup.
QWidget *WindowRegistry::loginWindow() {
  return login();
}
