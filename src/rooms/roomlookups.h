#pragma once

#include "rooms/chattext.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class ChatSettings;
class HttpClient;
class HttpReply;
class RoomLineTarget;

// The two lookups a member starts from a room: the weather at a location
// code and the community radio's status. Each asks its server (hosts and
// ports are settings) with one GET and prints its result into the room that
// asked, framed by rules. Each kind runs one lookup at a time: a new one
// ends the one before without a result. A lookup reads its whole reply
// into a buffer of its own, at most kReplyLimit bytes (its header lines are
// bounded by the network library), and gives up after kTimeoutMs.
class RoomLookups : public QObject {
  Q_OBJECT
 public:
  static constexpr int kReplyLimit = 64 * 1024;
  static constexpr int kTimeoutMs = 20000;

  explicit RoomLookups(const ChatSettings *settings, QObject *parent = nullptr);
  ~RoomLookups() override;

  // The room window the lines go to, looked up at each line (null while
  // there is none).
  void setRooms(std::function<RoomLineTarget *()> rooms) { m_rooms = std::move(rooms); }

  // The lines and rules go to the tab of `room` (found by name at each
  // line). `code` is a location code (lookup::IsWeatherCode).
  void RequestWeather(const QString &room, const QString &code);
  void RequestRadioInfo(const QString &room);

  bool running() const;

 Q_SIGNALS:
  // A lookup printed its result (or its error) and ended.
  void lookupEnded();

 private:
  struct Lookup {
    enum class Kind { Weather, Radio };
    Kind kind = Kind::Weather;
    QString room;
    QString code;  // weather only
    QUrl stream;   // radio only
    QPointer<HttpReply> reply;
    QByteArray buffer;
  };

  void start(Lookup &lookup, const QUrl &url);
  void end(Lookup &lookup);
  void read(Lookup &lookup);
  void finish(Lookup &lookup);
  void fail(Lookup &lookup, const QString &description);
  void report(Lookup &lookup);
  void print(const Lookup &lookup, const ChatText &text);
  void rule(const Lookup &lookup);

  const ChatSettings *m_settings;
  std::function<RoomLineTarget *()> m_rooms;
  HttpClient *m_network = nullptr;  // a child, made at the first lookup
  Lookup m_weather;
  Lookup m_radio;
};

// What the room input does with a typed line that may start a lookup.
enum class LookupCommand {
  None,     // not "/weather " or "/radio": the room's other commands go on
  Refused,  // "/weather " without a location code: nothing happens, the line stays
  Started,  // a lookup started: the line goes to the history and the input empties
};
// "/weather " (its first nine characters, letter case ignored) and a code,
// or a line starting with "/radio".
LookupCommand RunLookupCommand(RoomLookups &lookups, const QString &line, const QString &room);
