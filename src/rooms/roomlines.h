#pragma once

#include "foundation/colorscheme.h"

#include <QString>
#include <QStringList>

namespace in {
struct RoomText;
}

// One line for a room tab, as AddRoomLine takes it. Colours in the Windows
// layout (0x00BBGGRR).
struct RoomLineParts {
  QString room;
  QString label;
  QString text;  // chat HTML: outside text is sanitised when the line is built
  qint64 nickColour = 0;
  qint64 textColour = 0;
  bool bold = false;
  int fontSize = 2;
  bool highlight = false;
  bool operator==(const RoomLineParts &) const = default;
};

// Sound events of the room lines.
inline constexpr int kRoomMessageSound = 2;  // channel_message
inline constexpr int kRoomHostSound = 3;     // channel_chanhost
inline constexpr int kPrivateMessageSound = 5;

// What a line said in a room becomes: the server's notices in its colours
// after their sound, the member's own lines (the server echoes them) in his
// colours without sound or mark, anybody else's with the unread mark and
// their sound after the line. A sender on the ignore list is dropped.
struct RoomMessagePlan {
  bool dropped = false;
  RoomLineParts line;
  int sound = 0;  // 0: none
  bool soundFirst = false;
};
RoomMessagePlan PlanRoomMessage(const in::RoomText &message, const QString &myNick,
                                const QStringList &ignoreList, const ColorScheme &colours);

// The notices the window prints itself.
namespace roomnotice {
inline constexpr const char *Removed = "You have been removed from this channel...";
inline constexpr const char *Disconnected = "You have been disconnected, Please Reconnected to chat..";
// The ping timeout's notice is KeepAlive::kTimeoutRoomNotice.

// A room cut off: a bold "Server: " line in the server-notice colours.
RoomLineParts RoomOff(const QString &room, const QString &notice, const ColorScheme &colours);
// "Rejoining chat room in n second(s)."
RoomLineParts Rejoining(const QString &room, int seconds);
// A private message shown in a room: " ** nick:" in greens.
RoomLineParts PmInRoom(const QString &room, const QString &nick, const QString &text);
// "/invite ": the member's note of whom he invited where.
RoomLineParts Invited(const QString &room, const QString &nick);
// A line the member entered that did not go out, `words` (plain text, see
// InputHistory::refuse) saying so.
RoomLineParts NotSent(const QString &room, const QString &words);
}  // namespace roomnotice
