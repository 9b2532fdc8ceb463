/*
 * Builds the link, dispatcher, connection and keep-alive, then joins them to the windows by
 * signals and hooks. The constructor leaves the windows alone; wire() needs the registry and must
 * come before the link is opened. After that, server messages go through the dispatcher to the
 * registered handlers, while link and connection events go to the session life or the login
 * window. The members' requests take the other way, from window signals into the life. The main
 * window is wired apart, when the registry makes it.
 */
#include "app/connectionparts.h"

#include "app/windowregistry.h"
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatlogin.h"
#include "connection/secretstore.h"
#include "connection/inrooms.h"
#include "foundation/clock.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/eventsounds.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/chatconfig.h"
#include "mainwindow/terminationwatch.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/maintray.h"
#include "poker/windows/lobbyhandlers.h"
#include "poker/windows/tablehandlers.h"
#include "privatemessages/windows/chatpm.h"
#include "privatemessages/windows/pmhandlers.h"
#include "rooms/windows/chatroom.h"
#include "foundation/windows/notices.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

#include <utility>

namespace {

// Remembers the newest error box for tests and the exit path.
class BoxTracker : public QObject {
 public:
  QPointer<QMessageBox> last;
  // The connection's failure boxes still open.
  QList<QPointer<QMessageBox>> open;
};

}  // namespace

// The initialisers follow the order of the fields in the class: the connection is given the link
// and the dispatcher, and the keep-alive the connection, so each must be declared after what it
// points to.
ConnectionParts::ConnectionParts(Session *session, ErrorLog *log, ChatSettings *settings,
                                 SecretStore *secrets)
    : dispatcher(log),
      connection(&link, session, &dispatcher, log),
      keepAlive(&connection, session),
      m_session(session),
      m_log(log),
      m_settings(settings),
      m_boxes(std::make_unique<BoxTracker>()) {
  // A store passed in stays the caller's and must outlive its use here; only the keyring store
  // made here is owned. m_secrets points to whichever is used.
  if (!secrets) {
    m_ownSecrets = std::make_unique<KeychainSecretStore>();
    secrets = m_ownSecrets.get();
  }
  m_secrets = secrets;
  keepAlive.registerWith(dispatcher);
  link.setFloodMeters(&floodMeters);
  // The lambda has no receiver to end it, but the timer is declared after the meters and so is
  // destroyed before them.
  QObject::connect(&floodDrain, &QTimer::timeout, [this] { floodMeters.DrainFloodMeters(); });
  floodDrain.start(Clock::interval(1000));
}

ConnectionParts::~ConnectionParts() {
  if (QMessageBox *box = errorBox()) delete box;
  rooms.reset();
  console.reset();
  members.reset();
  // The session handlers hold a plain pointer to the life, so they go before it.
  handlers.reset();
  life.reset();
  // Closed after the life has gone: Qt has by then dropped the connections that had it as
  // receiver, so this close cannot start the logged-off transition.
  link.close();
}

QMessageBox *ConnectionParts::errorBox() const {
  // The constructor puts a BoxTracker in m_boxes and nothing replaces it, so the static cast
  // holds; qobject_cast would need Q_OBJECT in the class. The result is null before the first
  // error and after the box is deleted.
  return static_cast<BoxTracker *>(m_boxes.get())->last;
}

// To be called once: a second call would replace the life while lambdas connected to the login
// window still held the old pointer, and would connect the signals twice.
void ConnectionParts::wire(WindowRegistry &windows) {
  life = std::make_unique<ConnectionLife>(
      ConnectionLife::Parts{m_session, m_settings, &link, &connection, &keepAlive, &windows});
  handlers = std::make_unique<SessionHandlers>(
      SessionHandlers::Parts{m_session, m_settings, &link, life.get(), &windows, m_log});
  handlers->registerWith(dispatcher);
  members = std::make_unique<MemberHandlers>(&windows, &link);
  members->registerWith(dispatcher);
  rooms = std::make_unique<RoomHandlers>(RoomHandlers::Parts{m_session, m_settings, &windows});
  rooms->registerWith(dispatcher);
  console = std::make_unique<ConsoleHandlers>(&windows, m_session);
  console->registerWith(dispatcher);
  ConnectionLife *l = life.get();
  wireAccounts(windows);
  // The life reads the settings anew at each request, so a changed proxy counts from the next one.
  connection.setSettingsProvider([l] { return l->linkSettings(); });

  // Set before registerPmHandlers() below is passed this same hook.
  life->playSound = [](int soundEvent) {
    if (EventSounds *sounds = EventSounds::current()) sounds->PlayEventSound(soundEvent);
  };
  life->saveFormPos = [](QWidget *window) { SaveFormPos(window); };
  // The room window may be null here; ExitApplication() then skips saving that form and goes on.
  windows.roomHooks().exitApplication = [l, &windows] { l->ExitApplication(windows.loadedRoom(), true); };
  ChatLogin *login = windows.login();
  // With the settings already on screen the login window is activated instead. The main window is
  // asked to watch the settings window in both cases.
  life->showSettings = [&windows, login] {
    ChatConfig *config = windows.config();
    if (config->isVisible())
      login->activateWindow();
    else
      config->show();
    windows.main()->WatchToolWindow(ToolWindow::Config);
  };

  // The socket's handlers.
  auto *tracker = static_cast<BoxTracker *>(m_boxes.get());
  QObject::connect(&connection, &ServerConnection::messageBox, tracker,
                   [tracker](const QString &text, const QString &title) {
                     // The link broke while the member may be typing.
                     tracker->last = ShowQuietBox(QMessageBox::Critical, title, text);
                     // Boxes deleted since the last failure read as null and are dropped, so the
                     // list does not grow: with one deleted box in it, a second failure leaves
                     // just the new box.
                     tracker->open.removeAll(nullptr);
                     tracker->open.append(tracker->last);
                   });
  QObject::connect(&connection, &ServerConnection::disconnectedState, l,
                   [l](bool notify) { l->OnDisconnected(notify); });
  QObject::connect(&keepAlive, &KeepAlive::pingTimedOut, l, [l] { l->OnPingTimeout(); });
  QObject::connect(&connection, &ServerConnection::trayImageRequested, windows.tray(), &MainTray::ShowTrayImage);

  QObject::connect(&link, &ServerLink::stateChanged, login, [this, login] { login->ShowLinkState(link.state()); });
  QObject::connect(&connection, &ServerConnection::loginButtonReset, login, [login] {
    login->ResetLoginButton();
    login->EnableLoginControls();
  });
  QObject::connect(&connection, &ServerConnection::loginRefused, login, [this, login] {
    if (m_session) login->PasswordRefused(m_session->MyNick);
  });
  QObject::connect(&connection, &ServerConnection::reconnectCountdownRestart, login,
                   &ChatLogin::restartReconnect);
  // The countdown stops first; GiveUpRelogin() then releases the held keys and brings the login
  // window forward if it is visible.
  QObject::connect(&connection, &ServerConnection::reconnectCountdownStop, login, [l, login] {
    login->stopReconnectCheck();
    l->GiveUpRelogin();
  });
  QObject::connect(l, &ConnectionLife::signedOn, tracker, [tracker] {
    // The list is emptied before any box closes, so the loop runs over its own copy and a failure
    // reported meanwhile goes into the new list.
    for (const QPointer<QMessageBox> &box : std::exchange(tracker->open, {}))
      if (box) box->close();
  });
  QObject::connect(login, &ChatLogin::connectRequested, l, &ConnectionLife::Connect);
  QObject::connect(login, &ChatLogin::cancelRequested, l, &ConnectionLife::EndAttempt);
  QObject::connect(login, &ChatLogin::exitRequested, l, [l, login] { l->ExitApplication(login, true); });
  QObject::connect(login, &ChatLogin::settingsRequested, l, [l] {
    if (l->showSettings) l->showSettings();
  });
  QObject::connect(login, &ChatLogin::trayImageRequested, windows.tray(), &MainTray::ShowTrayImage);
  login->setTrayPresent([&windows] { return windows.tray()->host().trayAvailable(); });
  // The desktop ending the session, or a stop signal, ends the program as
  // the exit item does, made main window or not.
  const auto exitNow = [l, &windows] { l->ExitApplication(windows.loadedMain(), true); };
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, l, exitNow);
  QObject::connect(TerminationWatch::instance(), &TerminationWatch::terminationRequested, l, exitNow);
  // The main window is made when a connection starts (or the tray icon is
  // first clicked); its handlers are in place before the server can say
  // anything.
  QObject::connect(&link, &ServerLink::stateChanged, &windows, [this, &windows] {
    // Making the window here runs wireMain() through the callback set below.
    if (link.state() != ServerLink::Closed) windows.main();
  });
  windows.whenMainMade([this, &windows](ChatMain *main) { wireMain(windows, main); });
  registerTableHandlers(dispatcher, windows);
  registerLobbyHandlers(dispatcher, *windows.tableLobby());
  registerPmHandlers(dispatcher, windows, m_settings, life->playSound);
  windows.setFloodMeters(&floodMeters);
  // The meters take the new limit even when there is no session to store it in.
  dispatcher.on<in::FloodLimitUpdate>([this](const in::FloodLimitUpdate &m) {
    if (m_session) m_session->FloodLimit = m.limit;
    floodMeters.ResetFloodMeters(m.limit);
  });
  // A sign-up starts without the conversations and rooms of an earlier login.
  QObject::connect(&connection, &ServerConnection::signUpStarting, &windows, [&windows] {
    if (ChatPM *pm = windows.loadedPM()) pm->close();
    if (ChatRoom *rooms = windows.loadedRoom()) rooms->close();
  });
}

// Runs when the registry reports the main window made, and needs the life that wire() created
// first. The requests have the life as receiver, so they end with it.
void ConnectionParts::wireMain(WindowRegistry &windows, ChatMain *main) {
  ConnectionLife *l = life.get();
  QObject::connect(&keepAlive, &KeepAlive::onlineClockText, main, &ChatMain::SetClockText);
  main->registerWith(dispatcher);
  QObject::connect(main, &ChatMain::exitRequested, l, [l, main] { l->ExitApplication(main, true); });
  QObject::connect(main, &ChatMain::switchUserRequested, l,
                   [l](const QString &nick) { l->SwitchAccount(nick); });
  QObject::connect(main, &ChatMain::logOffRequested, l, &ConnectionLife::LogOff);
  QObject::connect(main, &ChatMain::reloginRequested, l, &ConnectionLife::ReloginCurrentNick);
  QObject::connect(main, &ChatMain::editInformationRequested, windows.accounts(), &AccountWindows::mnueditemail);
}

void ConnectionParts::wireAccounts(WindowRegistry &windows) {
  AccountWindows *a = windows.accounts();
  registerAccountHandlers(dispatcher, *a);
  QObject::connect(&connection, &ServerConnection::signUpStarting, a, &AccountWindows::StartSignUp);
  ChatLogin *login = windows.login();
  // Without a log the lost password goes unreported, and the rest of the wiring is the same.
  if (ErrorLog *log = m_log)
    QObject::connect(&login->accounts(), &SavedAccountList::passwordNotKept, log, [log](const QString &name) {
      log->ShowErrorLog(QStringLiteral("The saved password of %1 was not kept: it was moved from the settings to "
                                       "the desktop keyring, which did not take it. It is needed again at the "
                                       "next login.")
                            .arg(name));
    });
  // Ends the attempt on the connection itself, not through the life's EndAttempt(), which would
  // also unload the sign-up form. The login button is reset after that.
  QObject::connect(a, &AccountWindows::loginReset, login, [this, login] {
    connection.endAttempt();
    login->ResetLoginButton();
    login->EnableLoginControls();
  });
  QObject::connect(a, &AccountWindows::menuMarkChanged, &windows,
                   [&windows](AccountWindows::Dialog dialog, bool checked) {
                     ChatMain *main = windows.main();
                     // Each account dialog has its own mark in the main window; a value added to
                     // the enum needs a case here, or its mark stays unchanged.
                     switch (dialog) {
                       case AccountWindows::Dialog::ChangePassword:
                         main->SetToolWindowMark(ToolWindow::ChangePassword, checked);
                         break;
                       case AccountWindows::Dialog::FormatNick:
                         main->SetToolWindowMark(ToolWindow::FormatNick, checked);
                         break;
                       case AccountWindows::Dialog::Details:
                         main->SetToolWindowMark(ToolWindow::AccountDetails, checked);
                         break;
                     }
                   });
}
