/*
 * Sorts a direct-link notice by its code into an action, with the text or address that action
 * needs. It only fills in the returned route and carries nothing out.
 */
#include "directconnect/noticeroute.h"

#include "directconnect/pmlines.h"

NoticeRoute routeDirectNotice(const in::DirectNotice &notice, const QStringList &ignoreList) {
  NoticeRoute r;
  r.nick = notice.nick;
  r.senderAddress = notice.senderAddress;
  if (notice.code == u"1") {
    // Only offers are checked against the ignore list; an ignored one keeps the default action.
    if (ignoreList.contains(notice.nick, Qt::CaseInsensitive)) return r;
    r.action = NoticeRoute::Action::Offer;
    r.offerAddress = notice.peerAddress;
  } else if (notice.code == u"2") {
    r.action = NoticeRoute::Action::Reset;
    r.notice = pmline::cancelNotice();
  } else if (notice.code == u"3") {
    r.action = NoticeRoute::Action::Failed;
    if (notice.argument)
      r.notice = pmline::buddyErrorNotice(*notice.argument);
    else
      r.reasonMissing = true;
  } else if (notice.code == u"4") {
    r.action = NoticeRoute::Action::PeerAbort;
  } else if (notice.code == u"5") {
    r.action = NoticeRoute::Action::PeerAccepting;
  }
  // An unknown code also ends here, with just nick and sender address filled in.
  return r;
}
