#pragma once

#include <QString>
#include <QUrl>

// A link in a chat view, as a click, a right click or the mouse finds it:
// its `ViewLinkId` and its address. Only anchors this client writes carry an
// id; a link in outside text has none, whatever it claims.
struct ViewLink {
  QString id;      // "join", "radio", "nick", "file", "image", or empty
  QString target;  // the address as written

  bool isNull() const { return id.isEmpty() && target.isEmpty(); }
  bool operator==(const ViewLink &) const = default;

  // The href an anchor with an id is written with. Its scheme is one the
  // sanitiser never lets through, so outside text cannot forge it.
  static QString href(const QString &id, const QString &target);
  // A link read back from an anchor's href as the view holds it, or from
  // the address a click reports.
  static ViewLink fromHref(const QString &href);
  static ViewLink fromUrl(const QUrl &url);
};

namespace ViewLinkId {
inline const QString Join = QStringLiteral("join");
inline const QString Radio = QStringLiteral("radio");
inline const QString Nick = QStringLiteral("nick");
inline const QString File = QStringLiteral("file");
inline const QString Image = QStringLiteral("image");
bool isKnown(const QString &id);
}  // namespace ViewLinkId

// What a click on a link does in each kind of view.
enum class LinkAction {
  Nothing,
  PlayRadio,    // the radio player plays the target
  JoinRoom,     // join the room JoinRoomName(target)
  OpenFile,     // open the local file of a transfer line
  OpenOutside,  // hand the address to the desktop (through the link policy)
};
LinkAction RoomLinkAction(const ViewLink &link);
LinkAction PmLinkAction(const ViewLink &link);
LinkAction GameLinkAction(const ViewLink &link);

// The room a room link names: "tav://" removed, then every "/", then every
// "%20" turned into a blank.
QString JoinRoomName(const QString &target);
// A room view's tool tip over a link (its address without "tav://"), or
// "Chat Window" over no link.
QString RoomViewToolTip(const ViewLink &hovered);
