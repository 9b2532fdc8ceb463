#include "app/sessionhandlers.h"

#include "app/connectionlife.h"
#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/insession.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "connection/windows/chatlogin.h"
#include "connection/windows/chatsrvmsg.h"
#include "foundation/chatsettings.h"
#include "foundation/colornotation.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "foundation/updatenotice.h"
#include "foundation/windows/chatupdate.h"
#include "mainwindow/windows/chatmain.h"
#include "rooms/windows/chatdb.h"
#include "rooms/windows/chatroom.h"

#include <QMessageBox>

SessionHandlers::SessionHandlers(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts) {}

SessionHandlers::~SessionHandlers() = default;

void SessionHandlers::ShowServerText(const QString &html) {
  m_p.windows->serverNotice()->ShowServerText(html);
}

bool SessionHandlers::send(const OutMessage &message) {
  return m_p.sender && m_p.sender->SendPacket(message);
}

void SessionHandlers::sendLogin() {
  if (!m_p.session) return;
  send(out::SessionLogin(m_p.session->MyNick, m_p.session->MyPassword));
}

void SessionHandlers::registerWith(Dispatcher &d) {
  d.on<in::SessionNickConfirmed>([this](const auto &) {
    if (m_p.session) ChatSettings::storeNick(m_p.session->MyNick);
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
    send(out::SessionAdAck());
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
    m_p.windows->main()->EnableAdsMenu(s && s->CanHideAds);
    // The rejoins and the on-join commands below are the program's own
    // (the requests of the last connection went with it).
    if (ChatRoom *rooms = m_p.windows->loadedRoom()) rooms->ScheduleRejoin();
    m_p.windows->console()->RunPerformList(PerformPlan::Trigger::SignedOn);
    send(out::MailGetInbox());
  });
  d.on<in::SessionNewerClient>([this](const in::SessionNewerClient &m) {
    // Without a download link there is nothing to offer, but the login
    // still goes on.
    const bool notice = m.link.has_value() && UpdateNotice::NoticeWanted(m.version);
    ChatUpdate *window = notice ? m_p.windows->newVersionNotice() : nullptr;
    if (!m_p.windows->visibleRegistration()) sendLogin();
    if (window) window->ShowNewVersion(m.client, m.version, *m.link);
  });
  d.on<in::AccountStoredPassword>(
      [this](const in::AccountStoredPassword &m) { m_p.windows->login()->UpdateStoredPassword(m.text); });
  d.on<in::NoticeSuccess>([this](const in::NoticeSuccess &m) { ShowSuccess(m_success, m.text); });
  // A server refuses a join with a notice, in words of its own that name
  // the place: that join's wait ends, and what was typed for it stays
  // unsent. A notice that names no place asked for ends no wait. The notice
  // shows first, so the box of what was not sent comes up over it.
  d.on<in::NoticeError>([this](const in::NoticeError &m) {
    if (m_p.log) m_p.log->ShowErrorLog(m.text, QString());
    m_p.windows->joinTypeAhead().refusedBy(m.text);
  });
  d.on<in::NoticeAttention>([this](const in::NoticeAttention &m) {
    m_attention.show({.title = QStringLiteral("Attention!"), .text = m.text});
    m_p.windows->joinTypeAhead().refusedBy(m.text);
  });
}
