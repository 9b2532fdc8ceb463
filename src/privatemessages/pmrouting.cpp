/*
 * Decides, without touching a widget, where incoming private messages, typing reports and notices
 * go and how they are marked. The functions keep no state: the caller passes in what the window
 * looks like and acts on the value returned.
 */
#include "privatemessages/pmrouting.h"

#include "privatemessages/pmtabs.h"

namespace {
const QString kUnreadPrefix = QStringLiteral("* ");
}  // namespace

bool IsIgnored(const QString &nick, const QStringList &ignoreList) {
  const QString lower = nick.toLower();
  for (const QString &entry : ignoreList)
    if (entry.toLower() == lower) return true;
  return false;
}

TextRoute routeIncomingText(const QString &nick, const QStringList &ignoreList, bool showInRooms) {
  if (IsIgnored(nick, ignoreList)) return TextRoute::Drop;
  return showInRooms ? TextRoute::Rooms : TextRoute::Window;
}

bool TypingShown(const QString &nick, const QStringList &ignoreList, bool windowVisible) {
  return windowVisible && !IsIgnored(nick, ignoreList);
}

NoticeRoute routePmNotice(const in::DirectNotice &notice, const QStringList &ignoreList) {
  if (IsIgnored(notice.nick, ignoreList)) {
    // Apart from the nick, the route keeps its default values.
    NoticeRoute dropped;
    dropped.nick = notice.nick;
    return dropped;
  }
  return routeDirectNotice(notice, ignoreList);
}

IncomingPath incomingPath(bool windowVisible, bool tabFound, bool full, IncomingPm::Kind kind) {
  const bool cancel = kind == IncomingPm::Kind::Cancel;
  // The order of these tests matters. A cancel is dropped before fullness is looked at, so it is
  // never refused. Fullness comes before visibility, so a new nick is refused by a full window
  // even when that window is hidden, while a nick with a tab still gets OpenHidden there.
  if (cancel && (!windowVisible || !tabFound)) return IncomingPath::Drop;
  if (!tabFound && full) return IncomingPath::Refuse;
  if (!windowVisible) return IncomingPath::OpenHidden;
  return tabFound ? IncomingPath::MarkExisting : IncomingPath::AddTab;
}

namespace {

QString whyRefused() {
  return QStringLiteral(
             "you have %1 private conversations open already, the most that can be open at once. "
             "Close a conversation to talk with more members.")
      .arg(kMaxConversations);
}

}  // namespace

QString RefusedConversationText(const QString &nick, const IncomingPm &what) {
  if (what.kind == IncomingPm::Kind::Offer)
    return QStringLiteral("A direct link offered by %1 was not shown, as ").arg(nick) + whyRefused();
  // The two-argument arg() fills both places in one pass, so a "%1" within the member's text is
  // shown as typed.
  return QStringLiteral("A private message from %1 was not shown, as ").arg(nick) + whyRefused() +
         QStringLiteral("\r\n%1 wrote: %2").arg(nick, what.text);
}

QString TooManyConversationsText(const QString &nick) {
  return QStringLiteral("No conversation with %1 was opened, as ").arg(nick) + whyRefused();
}

UnreadMark unreadMark(bool tabSelected, bool windowMinimised, bool windowActive) {
  if (!tabSelected) return {true, true, true, true};
  // The tab is already in view here, so its picture stays and only the window draws attention.
  if (windowMinimised || !windowActive) return {true, true, false, true};
  return {};
}

int peerTypingImage(bool tabSelected, int image) {
  // An unread mark outranks typing: kUnread comes back unchanged.
  return !tabSelected && image == TabIcon::kRead ? TabIcon::kTyping : image;
}

QString withUnreadPrefix(const QString &caption) {
  return caption.startsWith(kUnreadPrefix) ? caption : kUnreadPrefix + caption;
}

QString withoutUnreadPrefix(const QString &caption) {
  return caption.startsWith(kUnreadPrefix) ? caption.mid(kUnreadPrefix.size()) : caption;
}
