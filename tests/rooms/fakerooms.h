#pragma once

// Room tabs as the lookups and the console see them, without a window: the
// captions in tab order (tab index = position + 1), each tab's lines, and
// which rooms have users.

#include "rooms/addlines.h"
#include "rooms/consolecommands.h"
#include "rooms/lookupreplies.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <ostream>

// A line as the member reads it; the rule as "----".
inline QString readable(const QString &html) {
  if (html == lookup::NoticeRule) return QStringLiteral("----");
  QString text = html;
  text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
  text.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
  text.replace(QLatin1String("&#39;"), QLatin1String("'"))
      .replace(QLatin1String("&quot;"), QLatin1String("\""));
  text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  return text.replace(QLatin1String("&amp;"), QLatin1String("&")).simplified();
}

inline void PrintTo(const QString &text, std::ostream *os) {
  *os << '"' << text.toStdString() << '"';
}

struct FakeRooms : RoomLineTarget, ConsoleRooms {
  QStringList captions;
  QSet<QString> withUsers;  // lower-cased
  QMap<int, QStringList> lines;
  QStringList alreadyShown;

  std::optional<int> FindRoomTab(const QString &room) const override {
    for (int i = 0; i < captions.size(); ++i)
      if (captions[i].compare(room, Qt::CaseInsensitive) == 0) return i + 1;
    return std::nullopt;
  }
  bool IsSelectedRoom(int roomIndex) const override { return roomIndex == 1; }
  void SetRoomTabImage(int, int) override {}
  void AddChat(const QString &html, int roomIndex) override { lines[roomIndex].append(html); }

  bool HasRoomTab(const QString &room) const override { return FindRoomTab(room).has_value(); }
  bool IsInRoom(const QString &room) const override {
    return HasRoomTab(room) && withUsers.contains(room.toLower());
  }
  QStringList InviteRooms() const override { return captions; }
  void ShowAlreadyInRoom(const QString &room) override { alreadyShown.append(room); }

  const QStringList &of(const QString &room) { return lines[FindRoomTab(room).value_or(0)]; }
};
