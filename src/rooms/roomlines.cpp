/*
 * Works out how lines of a room look and sound, without printing or playing anything.
 * PlanRoomMessage turns a received message into a plan that the caller carries out, and the
 * roomnotice functions build the window's own notices as finished RoomLineParts. The functions
 * keep no state, and colours come from the scheme passed in or are fixed here.
 */
#include "rooms/roomlines.h"

#include "connection/inrooms.h"

namespace {

bool ignored(const QString &nick, const QStringList &ignoreList) {
  return ignoreList.contains(nick, Qt::CaseInsensitive);
}

}  // namespace

RoomMessagePlan PlanRoomMessage(const in::RoomText &message, const QString &myNick,
                                const QStringList &ignoreList, const ColorScheme &colours) {
  RoomMessagePlan plan;
  // This test comes before the one for the server, so the ignore list holds for every sender. A
  // dropped plan carries an empty line and no sound.
  if (ignored(message.nick, ignoreList)) {
    plan.dropped = true;
    return plan;
  }
  plan.line.room = message.room;
  plan.line.label = message.nick + u':';
  plan.line.text = message.text;
  if (message.fromServer()) {
    plan.line.nickColour = colours.color7;
    plan.line.textColour = colours.color8;
    plan.sound = kRoomHostSound;
    plan.soundFirst = true;
  } else if (message.nick.compare(myNick, Qt::CaseInsensitive) == 0) {
    plan.line.nickColour = colours.color9;
    plan.line.textColour = colours.color10;
  } else {
    plan.line.nickColour = colours.color5;
    plan.line.textColour = colours.color6;
    plan.line.highlight = true;
    plan.sound = kRoomMessageSound;
  }
  return plan;
}

namespace roomnotice {

RoomLineParts RoomOff(const QString &room, const QString &notice, const ColorScheme &colours) {
  // The values fill RoomLineParts in the order its fields are declared: room, label, text, the two
  // colours, bold, font size, highlight.
  return {room, QStringLiteral("Server: "), notice, colours.color7, colours.color8, true, 2, false};
}

RoomLineParts Rejoining(const QString &room, int seconds) {
  // Blue comes first in this layout: 0x9B8377 is red 0x77, green 0x83 and blue 0x9B.
  constexpr qint64 kGrey = 0x9B8377;
  return {room,
          QStringLiteral("Server: "),
          QStringLiteral("Rejoining chat room in %1 second(s).").arg(seconds),
          kGrey,
          kGrey,
          true,
          2,
          false};
}

RoomLineParts PmInRoom(const QString &room, const QString &nick, const QString &text) {
  return {room, QStringLiteral(" ** ") + nick + u':', text, 0x4000, 0x8000, false, 2, false};
}

RoomLineParts Invited(const QString &room, const QString &nick) {
  // Typed names are shown as typed, never as markup.
  return {room,
          QStringLiteral("Console: "),
          QStringLiteral("\u2022 Invited <b>") + nick.toHtmlEscaped() + QStringLiteral("</b> to <b>") +
              room.toHtmlEscaped() + QStringLiteral("</b>"),
          0xFF00FF,
          0xC000C0,
          false,
          2,
          false};
}

RoomLineParts NotSent(const QString &room, const QString &words) {
  // Shown as typed, never as markup.
  return {room, QStringLiteral("Console: "), words.toHtmlEscaped(), 0xFF00FF, 0xC000C0, false, 2, false};
}

}  // namespace roomnotice
