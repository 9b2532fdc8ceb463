/*
 * Routes the member services' messages from the dispatcher to their windows in the registry.
 * Handlers that can turn data away return a step result, which lets the dispatcher learn of it;
 * the others return nothing. The windows are fetched at each message, so one that was destroyed in
 * between is simply made again.
 */
#include "app/memberhandlers.h"

#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/inmail.h"
#include "connection/inprivate.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/windows/notices.h"
#include "mainwindow/profilerules.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"

#include <QMessageBox>

MemberHandlers::MemberHandlers(WindowRegistry *windows, Sender *sender, QObject *parent)
    : QObject(parent), m_windows(windows), m_sender(sender) {}

void MemberHandlers::registerWith(Dispatcher &d) {
  d.on<in::MailInboxList>([this](const in::MailInboxList &m) {
    return Failure::keptOut(m_windows->mail()->AddMailRows(m.mails, m.complete), mail::LetGoText);
  });
  d.on<in::MailSent>([this](const auto &) { m_windows->mail()->MailSent(); });
  // The notice itself adds no row. It only asks for the inbox, and rows are added where an inbox
  // list comes in.
  d.on<in::MailArrived>([this](const auto &) {
    if (m_sender) m_sender->SendPacket(out::MailGetInbox());
  });
  d.on<in::MailInboxPruned>(
      [this](const in::MailInboxPruned &m) { m_windows->mail()->RemoveDeletedMailRows(m.mails); });
  d.on<in::MailComposeFailed>(
      [this](const in::MailComposeFailed &m) { m_windows->mail()->MailComposeFailed(m.text); });
  d.on<in::SearchResultList>([this](const in::SearchResultList &m) {
    return Failure::keptOut(m_windows->search()->ShowSearchResults(m.members), search::LetGoText);
  });
  d.on<in::UserLocation>([this](const in::UserLocation &m) {
    m_location = OpenBox(QMessageBox::Information, m.boxTitle(), m.boxText());
  });
  d.on<in::ProfileOwnText>(
      [this](const in::ProfileOwnText &m) { m_windows->updateProfile()->LoadOwnProfile(m.text); });
  // The cap holds back only new windows: with kMostWindows profiles open, a page for one of those
  // nicks still goes into its window, while one for another nick is refused. The check uses
  // loadedProfile(), since profile() would already make the window being judged.
  d.on<in::ProfileContent>([this](const in::ProfileContent &m) -> StepResult {
    if (!m_windows->loadedProfile(m.nick) && m_windows->openProfileCount() >= profile::kMostWindows)
      return Failure::overflow(profile::RefusedText(m.nick));
    m_windows->ShowProfile(m.nick, m.html);
    return std::nullopt;
  });
}
