#pragma once

#include "rooms/chatline.h"

#include <QString>
#include <QTime>

#include <optional>

// What the three line builders need of the windows they write to. The room
// window, the private-message window and each table window implement one.
class RoomLineTarget {
 public:
  virtual ~RoomLineTarget() = default;
  // The room index (tab tag) of the first tab whose caption equals the room
  // ignoring case.
  virtual std::optional<int> FindRoomTab(const QString &room) const = 0;
  virtual bool IsSelectedRoom(int roomIndex) const = 0;
  virtual void SetRoomTabImage(int roomIndex, int image) = 0;
  virtual void AddChat(const QString &html, int roomIndex) = 0;
};

class PmLineTarget {
 public:
  virtual ~PmLineTarget() = default;
  // Appends to the tab whose caption equals the nick ignoring case, or drops.
  virtual void AddChat(const QString &html, const QString &nick) = 0;
};

class GameLineTarget {
 public:
  virtual ~GameLineTarget() = default;
  virtual void AddChat2(const QString &html) = 0;
};

// The unread picture of a room tab.
constexpr int kUnreadTabImage = 3;

// A line for a room tab; nothing is built when no tab shows the room. With
// `highlight` a tab that is not the selected one is marked unread.
void AddRoomLine(RoomLineTarget &window, const QString &room, const QString &label, const ChatText &text,
                 qint64 nickColour, qint64 textColour, bool bold, int fontSize, bool highlight,
                 const ChatLineSettings &settings, const QTime &now = LineTime());
void AddPMLine(PmLineTarget &window, const QString &partner, const QString &label, const ChatText &text,
               qint64 nickColour, qint64 textColour, bool bold, int fontSize,
               const ChatLineSettings &settings, const QTime &now = LineTime());
void AddGameLine(GameLineTarget &table, const QString &label, const ChatText &text, qint64 nickColour,
                 qint64 textColour, bool bold, int fontSize, const ChatLineSettings &settings);
