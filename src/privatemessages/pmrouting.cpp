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
    NoticeRoute dropped;
    dropped.nick = notice.nick;
    return dropped;
  }
  return routeDirectNotice(notice, ignoreList);
}

IncomingPath incomingPath(bool windowVisible, bool tabFound, IncomingPm::Kind kind) {
  const bool cancel = kind == IncomingPm::Kind::Cancel;
  if (!windowVisible) return cancel ? IncomingPath::Drop : IncomingPath::OpenHidden;
  if (tabFound) return IncomingPath::MarkExisting;
  return cancel ? IncomingPath::Drop : IncomingPath::AddTab;
}

UnreadMark unreadMark(bool tabSelected, bool windowMinimised, bool windowActive) {
  if (!tabSelected) return {true, true, true, true};
  if (windowMinimised || !windowActive) return {true, true, false, true};
  return {};
}

int peerTypingImage(bool tabSelected, int image) {
  return !tabSelected && image == TabIcon::kRead ? TabIcon::kTyping : image;
}

QString withUnreadPrefix(const QString &caption) {
  return caption.startsWith(kUnreadPrefix) ? caption : kUnreadPrefix + caption;
}

QString withoutUnreadPrefix(const QString &caption) {
  return caption.startsWith(kUnreadPrefix) ? caption.mid(kUnreadPrefix.size()) : caption;
}
