#pragma once

#include "connection/inprivate.h"

#include <QString>
#include <QStringList>

// What a direct-connection notice (2/17) asks of the conversations.
struct NoticeRoute {
  enum class Action {
    None,           // nothing happens
    Offer,          // open or find the partner's tab, then ShowOffer(offerAddress)
    Reset,          // ResetOffer(notice): a cancelled offer
    Failed,         // ResetOffer(notice), only for an existing tab of the partner; without
                    // a reason, a failure of the notice for such a tab
    PeerAbort,      // OnPeerAbort() on every connected tab of the partner
    PeerAccepting,  // ShowPeerAccepting(senderAddress) on the partner's tab
  };
  Action action = Action::None;
  QString nick;
  QString offerAddress;   // Offer: dotted address ":" port
  QString senderAddress;  // the partner's address as the server saw it
  QString notice;         // Reset, Failed: the line's text; outside parts escaped
  bool reasonMissing = false;  // Failed: the notice names no reason

  friend bool operator==(const NoticeRoute &, const NoticeRoute &) = default;
};

// Offers from members on the ignore list (compared ignoring case) are
// dropped: no tab, no line, no automatic acceptance.
NoticeRoute routeDirectNotice(const in::DirectNotice &notice, const QStringList &ignoreList);
