#include "app/connectionlife.h"

#include "app/windowcalls.h"

#include "connection/windows/chatlogin.h"
#include "connection/keepalive.h"
#include "connection/serverlink.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/windows/windows.h"
#include "mainwindow/windows/chatmain.h"

#include <QAbstractItemView>
#include <QMessageBox>
#include <QMetaObject>
#include <QTabWidget>

namespace {

const QString kGeneral = QStringLiteral("General");

int mailRows() {
  for (QWidget *w : Windows::loadedNamed("ChatMail"))
    if (auto *list = w->findChild<QAbstractItemView *>(QStringLiteral("List1")))
      return list->model() ? list->model()->rowCount() : 0;
  return 0;
}

}  // namespace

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
  for (int n = 1; n <= 4; ++n)
    s.defaultHosts << SettingsStore::read(kGeneral, defaultHostKey(n), QString::fromLatin1(kDefaultHost));
  return s;
}

LinkSettings ConnectionLife::linkSettings() const {
  LinkSettings s;
  if (m_p.settings) {
    s.useProxy = m_p.settings->useproxy == 1;
    s.proxyHost = m_p.settings->proxyhost.trimmed();
    s.proxyPort = LeadingPortNumber(m_p.settings->proxyport).value_or(0);
  }
  s.tunnelHost = SettingsStore::read(kGeneral, QString::fromLatin1(kTunnelHostKey),
                                     QString::fromLatin1(LinkSettings::kDefaultTunnelHost));
  return s;
}

void ConnectionLife::ConnectToServer() {
  if (m_p.login) {
    const auto account = m_p.login->selectedAccount();
    if (!account) return;  // the login button is disabled without a row
    if (m_p.session) {
      m_p.session->MyNick = account->name;
      m_p.session->MyPassword = account->password;
    }
  }
  if (m_p.link) m_p.link->close();
  const ConnectTarget target = ResolveConnectTarget(connectSettings());
  if (!target.ok()) {
    auto *box =
        new QMessageBox(QMessageBox::NoIcon, QString::fromLatin1(kBoxTitle), target.error, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_box = box;
    box->open();
    if (showSettings) showSettings();
    return;
  }
  if (m_p.link) m_p.link->connectTo(target.host, target.port);
  if (m_p.main) m_p.main->ShowTrayImage(4);
}

void ConnectionLife::OnLoggedIn() {
  Session *s = m_p.session;
  if (m_p.keepAlive) m_p.keepAlive->startWatchdog();
  if (playSound) playSound(6);
  if (s) {
    s->LoggedIn = true;
    s->ReconnectWanted = true;
  }
  windowcalls::onLoaded("ChatMail", "SetMailOnline", true);
  if (m_p.main) m_p.main->SetOnlineMenus(true);
  windowcalls::onLoaded("ChatSearch", "SetSearchOnline", true);
  if (m_p.login) m_p.login->accounts().SaveAccountList();
  if (m_p.main) m_p.main->FillSwitchUserMenu();
  windowcalls::onLoaded("ChatPM", "EnableServerActions", true);
  windowcalls::onLoaded("ChatDB", "EnableConsole", true);
  if (m_p.main) m_p.main->ApplyAdsState();
  if (m_p.login) {
    if (saveFormPos) saveFormPos(m_p.login);
    m_p.login->Unload();
  }
  if (m_p.main) {
    m_p.main->SetMainTitle();
    m_p.main->ResizeIT();
    m_p.main->SetTrayText(QStringLiteral("Tavemo Chat Online (") + (s ? s->MyNick : QString()) +
                          QLatin1Char(')'));
    m_p.main->show();
    m_p.main->ShowTrayImage(4);
    m_p.main->ResizeIT();
  }
  if (m_p.keepAlive && !m_p.keepAlive->watchdogRunning()) m_p.keepAlive->startWatchdog();
  if (m_p.main) m_p.main->ShowAdsOnce();
}

void ConnectionLife::setRoomsOff(const QString &notice) {
  for (QWidget *room : Windows::loadedNamed("ChatRoom")) {
    auto *tabs = room->findChild<QTabWidget *>();
    if (!tabs || tabs->count() == 0) continue;
    for (int i = 0; i < tabs->count(); ++i) {
      QWidget *page = tabs->widget(i);
      if (page && !page->property("roomTag").toString().isEmpty() &&
          windowcalls::declares(room, "SetRoomOff"))
        QMetaObject::invokeMethod(room, "SetRoomOff", Q_ARG(QString, tabs->tabText(i)),
                                  Q_ARG(QString, notice));
    }
  }
}

void ConnectionLife::OnDisconnected(bool notify) {
  Session *s = m_p.session;
  if (m_p.keepAlive) m_p.keepAlive->stopWatchdog();
  if (m_p.main) m_p.main->SetInboxPanel(mailRows());
  if (s) s->CanHideAds = false;
  if (m_p.main) m_p.main->SetTrayText(QString::fromLatin1(kOfflineTip));
  if (s) {
    s->LoggedIn = false;
    s->AutoLoginPending = false;
    s->AutoReconnectFlag = m_p.settings && m_p.settings->autoreconnect == 1;
  }
  if (notify && playSound) playSound(7);
  Windows::closeAllNamed({"ChatSendInvite"});
  if (m_p.keepAlive) m_p.keepAlive->StopOnlineClock();
  if (s) {
    s->AwayText.clear();
    s->IsAway = false;
  }
  if (m_p.main) m_p.main->RestoreAwayMenus();
  windowcalls::onLoaded("ChatMail", "SetMailOnline", false);
  windowcalls::onLoaded("ChatSearch", "SetSearchOnline", false);
  if (m_p.main) m_p.main->SetOnlineMenus(false);
  if (m_p.main && saveFormPos) saveFormPos(m_p.main);
  if (m_p.main) m_p.main->ClearBuddyList();
  for (QWidget *w : Windows::loadedNamed("ChatRegister")) w->hide();
  if (m_p.connection) m_p.connection->setConnectPurpose(QString());
  Windows::closeAllNamed({"ChatCreate", "Game", "ChatInvite", "ChatJoin", "ChatPassword", "ChatBuddy",
                          "ChatUpdateProfile", "ChatNewAway", "ChatFormatNick", "ChatChangePW", "ChatSmile"});
  setRoomsOff(QString::fromLatin1(kDisconnectedRoomNotice));
  windowcalls::onLoaded("ChatRoom", "SetRoomsOffline");
  windowcalls::onLoaded("ChatPM", "EnableServerActions", false);
  windowcalls::onLoaded("ChatDB", "EnableConsole", false);
  const bool mainVisible = m_p.main && m_p.main->isVisible();
  if (notify && m_p.login) {
    m_p.login->Load();
    m_p.login->ResetLoginButton();
    m_p.login->EnableLoginControls();
  }
  showLoginInsteadOfMain(mainVisible);
}

void ConnectionLife::OnPingTimeout() {
  // The session flags and the closed link are KeepAlive's; these are the
  // window steps.
  if (m_p.main) {
    m_p.main->ClearBuddyList();
    m_p.main->SetTrayText(QString::fromLatin1(kOfflineTip));
  }
  if (m_p.login) m_p.login->startReconnectCheck();
  if (m_p.main) m_p.main->SetOnlineMenus(false);
  setRoomsOff(QString::fromLatin1(KeepAlive::kTimeoutRoomNotice));
  windowcalls::onLoaded("ChatRoom", "SetWindowOffline");
  windowcalls::onLoaded("ChatRoom", "ClickIt");
  windowcalls::onLoaded("ChatPM", "EnableServerActions", false);
  windowcalls::onLoaded("ChatDB", "EnableConsole", false);
  Windows::closeAllNamed({"Game"});
  const bool mainVisible = m_p.main && m_p.main->isVisible();
  if (m_p.login) {
    m_p.login->ResetLoginButton();
    m_p.login->EnableLoginControls();
  }
  showLoginInsteadOfMain(mainVisible);
}

// The login window takes the main window's place when that was on screen;
// the tray tells which of the two is shown.
void ConnectionLife::showLoginInsteadOfMain(bool mainVisible) {
  if (mainVisible) {
    if (m_p.login) m_p.login->show();
    if (m_p.main) m_p.main->ShowTrayImage(2);
  } else if (m_p.main) {
    m_p.main->ShowTrayImage(1);
  }
  if (m_p.main) m_p.main->hide();
  if (m_p.keepAlive) m_p.keepAlive->stopWatchdog();
}

void ConnectionLife::ExitApplication(QWidget *form, bool saveFlag) {
  if (saveFlag && form && saveFormPos) saveFormPos(form);
  if (m_p.settings) m_p.settings->SaveALL();
  if (saveFormPos) {
    for (QWidget *w : Windows::loaded()) {
      if (w->isVisible() && !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))) saveFormPos(w);
    }
  }
  if (m_p.main) m_p.main->DeleteIcon();
  if (m_p.link) m_p.link->close();
  Q_EMIT ended(0);
}

void ConnectionLife::LogOff() {
  if (m_p.main && saveFormPos) saveFormPos(m_p.main);
  if (m_p.link) m_p.link->close();
  OnDisconnected(true);
  if (m_p.session) m_p.session->ReconnectWanted = false;
}

void ConnectionLife::SwitchAccount(const QString &nick) {
  if (m_p.session) m_p.session->ReconnectWanted = false;
  if (m_p.link) m_p.link->close();
  OnDisconnected(true);
  if (m_p.session) m_p.session->MyNick = nick;
  selectAndLogin();
}

void ConnectionLife::ReloginCurrentNick() {
  // The nick of this login, kept before the transition, so the relogin is
  // as the same member.
  const QString nick = m_p.session ? m_p.session->MyNick : QString();
  if (m_p.session) m_p.session->ReconnectWanted = false;
  OnDisconnected(true);
  if (m_p.session) m_p.session->MyNick = nick;
  selectAndLogin();
}

void ConnectionLife::selectAndLogin() {
  if (!m_p.login || !m_p.session) return;
  ChatLogin *login = m_p.login;
  const int row = login->accounts().find(m_p.session->MyNick);
  if (row < 0) return;
  login->selectRow(row);
  if (login->caption() == QLatin1String("&Sign Up Now!!")) return;
  login->ResetLoginButton();
  login->Clicker();
}
