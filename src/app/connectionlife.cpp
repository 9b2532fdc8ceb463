#include "app/connectionlife.h"

#include "app/windowregistry.h"
#include "connection/keepalive.h"
#include "connection/serverlink.h"
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatnewaway.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"
#include "poker/windows/game.h"
#include "privatemessages/windows/chatpm.h"
#include "rooms/roomlines.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatroom.h"

#include <QApplication>
#include <QMessageBox>

ConnectionLife::ConnectionLife(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts) {}

ConnectSettings ConnectionLife::connectSettings() const {
  ConnectSettings s;
  if (m_p.settings) {
    s.useProxy = m_p.settings->useproxy == 1;
    s.proxyHost = m_p.settings->proxyhost;
    s.proxyPort = m_p.settings->proxyport;
    s.serverHost = m_p.settings->serverhost;
    s.serverPort = m_p.settings->serverport;
  }
  for (int n = 1; n <= 4; ++n) s.defaultHosts << ChatSettings::defaultServer(n);
  return s;
}

LinkSettings ConnectionLife::linkSettings() const {
  LinkSettings s;
  if (m_p.settings) {
    s.useProxy = m_p.settings->useproxy == 1;
    s.proxyHost = m_p.settings->proxyhost.trimmed();
    s.proxyPort = LeadingPortNumber(m_p.settings->proxyport).value_or(0);
  }
  s.tunnelHost = ChatSettings::tunnelHost();
  return s;
}

void ConnectionLife::Connect(ConnectPurpose purpose) {
  if (m_p.connection) m_p.connection->setConnectPurpose(purpose);
  ConnectToServer();
}

void ConnectionLife::EndAttempt() {
  if (m_p.connection) m_p.connection->endAttempt();
  m_p.windows->accounts()->unloadRegister();
}

void ConnectionLife::ConnectToServer() {
  if (ChatLogin *login = m_p.windows->loadedLogin()) {
    const auto account = login->selectedAccount();
    if (!account) return;  // the login button is disabled without a row
    if (m_p.session) {
      m_p.session->MyNick = account->name;
      m_p.session->MyPassword = account->password;
    }
  }
  if (m_p.link) m_p.link->close();
  // The proxy is asked for the server by name: both names go on the wire.
  const ConnectSettings cs = connectSettings();
  if (!CheckWireTexts(
          {{QStringLiteral("nickname"), m_p.session ? m_p.session->MyNick : QString()},
           {QStringLiteral("password"), m_p.session ? m_p.session->MyPassword : QString(), FieldKind::Secret},
           {QStringLiteral("server host"), cs.serverHost},
           {QStringLiteral("proxy host"), cs.useProxy ? cs.proxyHost : QString()}})) {
    if (showSettings) showSettings();
    return;
  }
  const ConnectTarget target = ResolveConnectTarget(cs);
  if (!target.ok()) {
    m_box = OpenBox(QMessageBox::NoIcon, QString::fromLatin1(kBoxTitle), target.error);
    if (showSettings) showSettings();
    return;
  }
  if (m_p.link) m_p.link->connectTo(target.host, target.port);
  m_p.windows->tray()->ShowTrayImage(4);
}

void ConnectionLife::OnLoggedIn() {
  Session *s = m_p.session;
  ChatMain *main = m_p.windows->main();
  ChatLogin *login = m_p.windows->login();
  if (m_p.keepAlive) m_p.keepAlive->startWatchdog();
  if (playSound) playSound(6);
  if (s) {
    s->LoggedIn = true;
    s->ReconnectWanted = true;
  }
  m_p.windows->mail()->SetMailOnline(true);
  main->SetOnlineMenus(true);
  m_p.windows->search()->SetSearchOnline(true);
  login->accounts().SaveAccountList();
  main->FillSwitchUserMenu();
  m_p.windows->pm()->EnableServerActions(true);
  ChatDB *console = m_p.windows->console();
  console->EnableConsole(true);
  console->ArmPerformList();
  main->ApplyAdsState();
  if (saveFormPos) saveFormPos(login);
  // After a relogin the program made by itself, the member may be typing
  // elsewhere: the main window comes back behind that window.
  const bool quiet = m_quietRelogin && (!inUse(login) || m_keys.held());
  m_quietRelogin = false;
  login->Unload();
  main->SetMainTitle();
  main->ResizeIT();
  main->SetTrayText(QStringLiteral("Tavemo Chat Online (") + (s ? s->MyNick : QString()) + QLatin1Char(')'));
  if (quiet)
    ShowWithoutKeyboard(main);
  else
    main->show();
  main->ShowTrayImage(4);
  main->ResizeIT();
  if (m_p.keepAlive && !m_p.keepAlive->watchdogRunning()) m_p.keepAlive->startWatchdog();
  main->ShowAdsOnce();
  Q_EMIT signedOn();
}

void ConnectionLife::OnDisconnected(bool notify) {
  const InUse inUse = windowInUse();
  Session *s = m_p.session;
  ChatMain *main = m_p.windows->main();
  // A request the link took with it is never answered: the answers after
  // the next sign-on are the program's own rejoins.
  m_p.windows->joinTypeAhead().linkLost();
  if (m_p.keepAlive) m_p.keepAlive->stopWatchdog();
  // The panel keeps the count the member last saw; the list is emptied below.
  const ChatMail *mail = m_p.windows->loadedMail();
  main->SetInboxPanel(mail ? mail->rowCount() : 0);
  if (s) s->CanHideAds = false;
  main->SetTrayText(QString::fromLatin1(kOfflineTip));
  if (s) {
    s->LoggedIn = false;
    s->AutoLoginPending = false;
    s->AutoReconnectFlag = m_p.settings && m_p.settings->autoreconnect == 1;
  }
  if (notify && playSound) playSound(7);
  if (m_p.keepAlive) m_p.keepAlive->StopOnlineClock();
  if (s) {
    s->AwayText.clear();
    s->IsAway = false;
  }
  main->RestoreAwayMenus();
  m_p.windows->mail()->SetMailOnline(false);
  m_p.windows->search()->SetSearchOnline(false);
  main->SetOnlineMenus(false);
  if (saveFormPos) saveFormPos(main);
  main->ClearBuddyList();
  m_p.windows->accounts()->hideRegister();
  if (m_p.connection) m_p.connection->setConnectPurpose(ConnectPurpose::None);
  const QStringList tables = openTables();
  m_p.windows->closeAllTables();
  m_p.windows->closePasswordPrompts();
  m_p.windows->closeRoomDialogs();
  m_p.windows->closeRoomInvitations();
  if (ChatBuddy *editor = m_p.windows->loadedBuddyEditor()) editor->close();
  if (QWidget *nick = m_p.windows->toolWindow(ToolWindow::FormatNick, false)) nick->close();
  if (QWidget *password = m_p.windows->toolWindow(ToolWindow::ChangePassword, false)) password->close();
  if (ChatUpdateProfile *editor = m_p.windows->loadedUpdateProfile()) editor->ClearAndClose();
  if (ChatNewAway *newAway = m_p.windows->loadedNewAway()) newAway->close();
  // The rooms stay as tabs, cut off, for the rejoin after the next sign-on.
  cutOff(QString::fromLatin1(roomnotice::Disconnected), m_p.windows->pm());
  const bool mainVisible = main->isVisible();
  if (notify) {
    ChatLogin *login = m_p.windows->login();
    login->Load();
    login->ResetLoginButton();
    login->EnableLoginControls();
  }
  showLoginInsteadOfMain(mainVisible);
  afterDrop(inUse, tables);
}

void ConnectionLife::OnPingTimeout() {
  // The session flags and the closed link are KeepAlive's; these are the
  // window steps.
  const InUse inUse = windowInUse();
  ChatMain *main = m_p.windows->main();
  ChatLogin *login = m_p.windows->login();
  // A request the link took with it is never answered: the answers after
  // the next sign-on are the program's own rejoins.
  m_p.windows->joinTypeAhead().linkLost();
  main->ClearBuddyList(BuddyModel::Clear::Reset);
  main->SetTrayText(QString::fromLatin1(kOfflineTip));
  login->startReconnectCheck();
  main->SetOnlineMenus(false);
  cutOff(QString::fromLatin1(KeepAlive::kTimeoutRoomNotice), m_p.windows->pm());
  if (ChatRoom *rooms = m_p.windows->loadedRoom()) rooms->ClickIt();
  // The server has let the seats go with the link.
  const QStringList tables = openTables();
  m_p.windows->closeAllTables();
  const bool mainVisible = main->isVisible();
  login->ResetLoginButton();
  login->EnableLoginControls();
  showLoginInsteadOfMain(mainVisible);
  afterDrop(inUse, tables);
}

void ConnectionLife::cutOff(const QString &roomNotice, ChatPM *pm) {
  if (ChatRoom *rooms = m_p.windows->loadedRoom()) {
    for (const QString &room : rooms->RoomCaptions()) rooms->SetRoomOff(room, roomNotice);
    rooms->SetRoomsOffline();
  }
  if (pm) pm->EnableServerActions(false);
  if (ChatDB *console = m_p.windows->loadedConsole()) console->EnableConsole(false);
}

QStringList ConnectionLife::openTables() const {
  QStringList out;
  for (const Game *table : m_p.windows->loadedTables())
    if (!table->TableName().isEmpty()) out << table->TableName();
  return out;
}

ConnectionLife::InUse ConnectionLife::windowInUse() {
  QWidget *window = QApplication::activeWindow();
  return {window, window ? window->frameGeometry() : QRect()};
}

void ConnectionLife::afterDrop(const InUse &inUse, const QStringList &tables) {
  // No relogin follows this one (the server refused it): the keys held
  // for it are the login window's again.
  if (!m_quietRelogin && m_keys.held()) GiveUpRelogin();
  // The window the member typed in has gone: the window manager hands the
  // keyboard to another (the newest, the login window), which the member
  // did not choose, and the relogin brings back rooms that could take it.
  const bool taken = !inUse.frame.isNull() && (!inUse.window || !inUse.window->isVisible());
  if (!tables.isEmpty()) {
    const QString text = QStringLiteral("The connection to the server was lost, so ") +
                         (tables.size() == 1 ? QStringLiteral("the table ") : QStringLiteral("the tables ")) +
                         tables.join(QStringLiteral(", ")) + QStringLiteral(" closed.");
    if (m_tablesBox) m_tablesBox->close();
    m_tablesBox = ShowQuietBox(QMessageBox::Information, QString::fromLatin1(kTablesClosedTitle), text);
  }
  // After the box, whose words the hold's note keeps clear of.
  if (taken && m_quietRelogin) m_keys.hold(inUse.frame);
}

bool ConnectionLife::reloginFollows() const {
  const Session *s = m_p.session;
  return s && s->ReconnectWanted && s->AutoReconnectFlag && m_p.settings && m_p.settings->autoreconnect == 1;
}

bool ConnectionLife::inUse(const QWidget *window) {
  for (const QWidget *w = QApplication::activeWindow(); w; w = w->parentWidget())
    if (w == window) return true;
  return false;
}

void ConnectionLife::GiveUpRelogin() {
  m_quietRelogin = false;
  // The login window is the member's again: it takes the keys.
  m_keys.release();
  ChatLogin *login = m_p.windows->loadedLogin();
  if (!login || !login->isVisible()) return;
  login->raise();
  login->activateWindow();
}

// The login window takes the main window's place when that was on screen;
// the tray tells which of the two is shown. While the program logs in again
// by itself, the member may go on typing in a room: the login window takes
// no key from it.
void ConnectionLife::showLoginInsteadOfMain(bool mainVisible) {
  ChatMain *main = m_p.windows->main();
  m_quietRelogin = reloginFollows();
  if (mainVisible) {
    if (m_quietRelogin)
      ShowWithoutKeyboard(m_p.windows->login());
    else
      m_p.windows->login()->show();
    main->ShowTrayImage(2);
  } else {
    main->ShowTrayImage(1);
  }
  main->hide();
  // Hidden after the list, so none hands the keyboard back to it.
  main->ClosePrompts();
  if (m_p.keepAlive) m_p.keepAlive->stopWatchdog();
}

void ConnectionLife::ExitApplication(QWidget *form, bool saveFlag) {
  // Asked again while the end waits for copies: all was saved and closed.
  if (m_ending) {
    Q_EMIT ended(0);
    return;
  }
  m_ending = true;
  if (saveFlag && form && saveFormPos) saveFormPos(form);
  if (m_p.settings) m_p.settings->SaveALL();
  if (saveFormPos) {
    for (QWidget *w : m_p.windows->loaded()) {
      if (w->isVisible() && !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) saveFormPos(w);
    }
  }
  m_p.windows->tray()->DeleteIcon();
  if (m_p.link) m_p.link->close();
  endSession();
  Q_EMIT ended(0);
}

// The session is over on screen as on the wire, as after a drop that no
// relogin follows: a window that stays a while (the end may wait for
// copies) refuses what is typed in it aloud, and nothing waits on the
// server. No window is made for it.
void ConnectionLife::endSession() {
  m_keys.release();
  m_quietRelogin = false;
  if (Session *s = m_p.session) {
    s->LoggedIn = false;
    s->ReconnectWanted = false;
    s->AutoReconnectFlag = false;
    s->AutoLoginPending = false;
  }
  if (m_p.keepAlive) {
    m_p.keepAlive->stopWatchdog();
    m_p.keepAlive->StopOnlineClock();
  }
  if (m_p.connection) m_p.connection->setConnectPurpose(ConnectPurpose::None);
  m_p.windows->joinTypeAhead().linkLost();
  if (ChatMain *main = m_p.windows->loadedMain()) main->SetOnlineMenus(false);
  m_p.windows->closeAllTables();
  m_p.windows->closePasswordPrompts();
  m_p.windows->closeRoomDialogs();
  m_p.windows->closeRoomInvitations();
  cutOff(QString::fromLatin1(roomnotice::Disconnected), m_p.windows->loadedPM());
}

void ConnectionLife::LogOff() {
  m_keys.release();
  if (saveFormPos) saveFormPos(m_p.windows->main());
  if (m_p.link) m_p.link->close();
  // Before the transition, which reads it for the login window's show.
  if (m_p.session) m_p.session->ReconnectWanted = false;
  OnDisconnected(true);
}

void ConnectionLife::SwitchAccount(const QString &nick) {
  m_keys.release();
  if (m_p.session) m_p.session->ReconnectWanted = false;
  if (m_p.link) m_p.link->close();
  OnDisconnected(true);
  if (m_p.session) m_p.session->MyNick = nick;
  selectAndLogin();
}

void ConnectionLife::ReloginCurrentNick() {
  m_keys.release();
  // The nick of this login, kept before the transition, so the relogin is
  // as the same member.
  const QString nick = m_p.session ? m_p.session->MyNick : QString();
  if (m_p.session) m_p.session->ReconnectWanted = false;
  OnDisconnected(true);
  if (m_p.session) m_p.session->MyNick = nick;
  selectAndLogin();
}

void ConnectionLife::selectAndLogin() {
  if (!m_p.session) return;
  ChatLogin *login = m_p.windows->login();
  const int row = login->accounts().find(m_p.session->MyNick);
  if (row < 0) return;
  login->selectRow(row);
  if (login->buttonState() == loginbutton::State::SignUp) return;
  login->ResetLoginButton();
  login->Clicker();
}
