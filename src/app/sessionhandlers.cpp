#include "app/sessionhandlers.h"

#include "app/connectionlife.h"
#include "app/windowcalls.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatsrvmsg.h"
#include "connection/dispatcher.h"
#include "connection/insession.h"
#include "connection/outsession.h"
#include "connection/serverlink.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/chatupdate.h"
#include "foundation/colornotation.h"
#include "foundation/errorlog.h"
#include "foundation/windows/notices.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/updatenotice.h"
#include "foundation/windows/windows.h"
#include "mainwindow/windows/chatmain.h"

#include <QMessageBox>

SessionHandlers::SessionHandlers(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts) {}

SessionHandlers::~SessionHandlers() {
  delete m_srvmsg;
  delete m_update;
  delete m_attention;
}

ChatSrvMSG *SessionHandlers::serverMessageWindow() const {
  return m_srvmsg;
}

void SessionHandlers::ShowServerText(const QString &html) {
  Windows::single(m_srvmsg, [] { return new ChatSrvMSG; })->ShowServerText(html);
}

bool SessionHandlers::registrationVisible() const {
  for (QWidget *w : Windows::loadedNamed("ChatRegister"))
    if (w->isVisible()) return true;
  return false;
}

void SessionHandlers::sendLogin() {
  if (!m_p.link || !m_p.session) return;
  const OutMessage m = out::SessionLogin(m_p.session->MyNick, m_p.session->MyPassword);
  m_p.link->SendPacket(m.payload, m.type, m.subtype);
}

void SessionHandlers::registerWith(Dispatcher &d) {
  d.on<in::SessionNickConfirmed>([this](const auto &) {
    if (m_p.session)
      SettingsStore::write(QStringLiteral("General"), SettingsStore::folderKey(QStringLiteral("nick")),
                           m_p.session->MyNick);
  });
  d.on<in::SessionMotd>([this](const in::SessionMotd &m) {
    if (m_p.settings && m_p.settings->ignoremotd == 1) return;
    ShowServerText(m.text);
  });
  d.on<in::SessionNotice>([this](const in::SessionNotice &m) { ShowServerText(m.text); });
  d.on<in::SessionLoginPrompt>([this](const auto &) { sendLogin(); });
  d.on<in::SessionAdBanner>([this](const in::SessionAdBanner &m) {
    QString html = m.text;
    if (m_p.settings) html.replace(QStringLiteral("DDEAFF"), ColorToHex(m_p.settings->colors.ChatBackColor));
    if (m_p.session) m_p.session->AdHtml = html;
    if (m_p.life) m_p.life->OnLoggedIn();
    const OutMessage ack = out::SessionAdAck();
    if (m_p.link) m_p.link->SendPacket(ack.payload, ack.type, ack.subtype);
  });
  d.on<in::SessionSignedOn>([this](const in::SessionSignedOn &m) {
    Session *s = m_p.session;
    if (s) {
      if (m.count > 1) s->CanHideAds = m.rights[1];
      if (m.count > 3) s->CanChanBan = m.rights[3];
      if (m.count > 4) s->CanBan = m.rights[4];
      if (m.count > 5) s->CanSuspend = m.rights[5];
    }
    // A message short of rights stops here (the dispatcher logs it).
    if (m.count < in::SessionSignedOn::kRights) return;
    if (m_p.main) m_p.main->EnableAdsMenu(s && s->CanHideAds);
    windowcalls::onLoaded("ChatRoom", "ScheduleRejoin");
    if (m_p.settings && !m_p.settings->PerformList.isEmpty() && m_p.settings->autojoin == 1) {
      windowcalls::onLoaded("ChatDB", "RunPerformList");
    }
    const OutMessage mail = out::MailGetInbox();
    if (m_p.link) m_p.link->SendPacket(mail.payload, mail.type, mail.subtype);
  });
  d.on<in::SessionNewerClient>([this](const in::SessionNewerClient &m) {
    // Without a download link there is nothing to offer, but the login
    // still goes on.
    const bool notice = m.link.has_value() && UpdateNotice::NoticeWanted(m.version);
    ChatUpdate *window = nullptr;
    if (notice) window = Windows::single(m_update, [] { return new ChatUpdate; });
    if (!registrationVisible()) sendLogin();
    if (window) window->ShowNewVersion(m.client, m.version, *m.link);
  });
  d.on<in::AccountStoredPassword>([this](const in::AccountStoredPassword &m) {
    if (m_p.login) m_p.login->UpdateStoredPassword(m.text);
  });
  d.on<in::NoticeSuccess>([](const in::NoticeSuccess &m) { ShowSuccess(m.text); });
  d.on<in::NoticeError>([this](const in::NoticeError &m) {
    if (m_p.log) m_p.log->ShowErrorLog(m.text, QString());
  });
  d.on<in::NoticeAttention>([this](const in::NoticeAttention &m) {
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Attention!"), m.text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_attention = box;
    box->open();
  });
}
