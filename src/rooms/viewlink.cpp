/*
 * Writes and reads the links of chat views and decides what a click on one does. href packs an id
 * and a target behind the client's own scheme; fromUrl and fromHref unpack them, and an address
 * with another scheme comes back with an empty id. RoomLinkAction and PmLinkAction look at the id
 * before the target, GameLinkAction at the target alone.
 */
#include "rooms/viewlink.h"

#include <QStringList>

namespace {

const QString kScheme = QStringLiteral("tavlink:");

bool isRoomLink(const QString &target) {
  return target.startsWith(QLatin1String("tav:"), Qt::CaseInsensitive);
}

}  // namespace

bool ViewLinkId::isKnown(const QString &id) {
  return id == Join || id == Radio || id == Nick || id == File || id == Image;
}

QString ViewLink::href(const QString &id, const QString &target) {
  // Encoding turns slashes in the target into "%2F", so the first slash ends the id:
  // "tavlink:join/tav%3A%2F%2FLobby".
  return kScheme + id + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(target));
}

ViewLink ViewLink::fromHref(const QString &href) {
  if (!href.startsWith(kScheme)) return {{}, href};
  const QString rest = href.mid(kScheme.size());
  const qsizetype slash = rest.indexOf(u'/');
  const QString id = rest.left(slash);
  // A missing slash or unknown id gives a null link, not an outside address.
  if (slash < 0 || !ViewLinkId::isKnown(id)) return {};
  return {id, QUrl::fromPercentEncoding(rest.mid(slash + 1).toLatin1())};
}

ViewLink ViewLink::fromUrl(const QUrl &url) {
  // QUrl::scheme() has no colon, hence chopped(1). FullyEncoded leaves the target's escapes for
  // fromHref to decode.
  if (url.scheme() == kScheme.chopped(1)) return fromHref(url.toString(QUrl::FullyEncoded));
  return {{}, url.toString()};
}

LinkAction RoomLinkAction(const ViewLink &link) {
  if (link.id == ViewLinkId::Radio) return LinkAction::PlayRadio;
  if (link.id == ViewLinkId::Join) return LinkAction::JoinRoom;
  if (link.id == ViewLinkId::Nick || link.target.isEmpty()) return LinkAction::Nothing;
  if (link.id == ViewLinkId::File || link.id == ViewLinkId::Image) return LinkAction::Nothing;
  return isRoomLink(link.target) ? LinkAction::JoinRoom : LinkAction::OpenOutside;
}

LinkAction PmLinkAction(const ViewLink &link) {
  if (link.id == ViewLinkId::File || link.id == ViewLinkId::Image) return LinkAction::OpenFile;
  if (link.id == ViewLinkId::Join) return LinkAction::JoinRoom;
  if (link.target.isEmpty()) return LinkAction::Nothing;
  return isRoomLink(link.target) ? LinkAction::JoinRoom : LinkAction::OpenOutside;
}

LinkAction GameLinkAction(const ViewLink &link) {
  if (link.target.isEmpty()) return LinkAction::Nothing;
  return isRoomLink(link.target) ? LinkAction::JoinRoom : LinkAction::OpenOutside;
}

QString JoinRoomName(const QString &target) {
  QString room = target;
  room.remove(QStringLiteral("tav://"));
  room.remove(u'/');
  room.replace(QStringLiteral("%20"), QStringLiteral(" "));
  return room;
}

QString RoomViewToolTip(const ViewLink &hovered) {
  if (hovered.target.isEmpty()) return QStringLiteral("Chat Window");
  QString tip = hovered.target;
  return tip.remove(QStringLiteral("tav://"));
}
