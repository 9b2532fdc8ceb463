/*
 * Joins the line builders to the windows: each function packs the loose style arguments into one
 * style, builds the HTML and hands it to its target. Room lines look up their tab first, while
 * private-message lines leave that to the target.
 */
#include "rooms/addlines.h"

void AddRoomLine(RoomLineTarget &window, const QString &room, const QString &label, const ChatText &text,
                 qint64 nickColour, qint64 textColour, bool bold, int fontSize, bool highlight,
                 const ChatLineSettings &settings, const QTime &now) {
  const std::optional<int> roomIndex = window.FindRoomTab(room);
  if (!roomIndex) return;
  // The braces follow the field order of ChatLineStyle; two swapped colours would still compile.
  window.AddChat(RoomLine(label, text, {nickColour, textColour, bold, fontSize}, settings, now), *roomIndex);
  if (highlight && !window.IsSelectedRoom(*roomIndex)) window.SetRoomTabImage(*roomIndex, kUnreadTabImage);
}

void AddPMLine(PmLineTarget &window, const QString &partner, const QString &label, const ChatText &text,
               qint64 nickColour, qint64 textColour, bool bold, int fontSize,
               const ChatLineSettings &settings, const QTime &now) {
  // The HTML is built before the target looks for the partner's tab, so a dropped line still costs
  // its making.
  window.AddChat(PMLine(label, text, {nickColour, textColour, bold, fontSize}, settings, now), partner);
}

void AddGameLine(GameLineTarget &table, const QString &label, const ChatText &text, qint64 nickColour,
                 qint64 textColour, bool bold, int fontSize, const ChatLineSettings &settings) {
  table.AddChat2(GameLine(label, text, {nickColour, textColour, bold, fontSize}, settings));
}
