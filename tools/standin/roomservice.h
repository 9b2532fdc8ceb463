#pragma once

#include "hub.h"
#include "router.h"

// Room list, creation, joining and leaving, room text with the few server
// commands, and invitations.
class RoomService {
 public:
  explicit RoomService(Hub &hub) : m_hub(hub) {}
  void install(Router &router);

  // Takes a member out of every room (log-off, lost link, "leaveall").
  void leaveAll(StandinClient &c);
  // Rewrites a member's nick in the rooms after a change of letter case.
  void renameMember(StandinClient &c);

  // The longest room line relayed (a long paste goes through); a longer one
  // is refused.
  static constexpr int kMaxLine = 64 * 1024;
  // What a member may create: a name of 6 to 25 characters, a password of
  // at most 15 and a topic of at most 60, at the creation as by "/topic"
  // (longer ones are cut).
  static constexpr int kMinCreatedName = 6;
  static constexpr int kMaxCreatedName = 25;
  static constexpr int kMaxPassword = 15;
  static constexpr int kMaxTopic = 60;
  // What one member says, fit for every other member's view: no control
  // characters, line ends included.
  static QString cleanLine(const QString &text);

 private:
  void list(StandinClient &c);
  void join(StandinClient &c, const QString &payload);
  void create(StandinClient &c, const QString &payload);
  void leave(StandinClient &c, const QString &payload);
  void say(StandinClient &c, const QString &payload);
  void invite(StandinClient &c, const QString &payload);

  void enter(StandinClient &c, Room &room);
  void leaveRoom(StandinClient &c, Room &room, const QString &notice);
  bool command(StandinClient &c, Room &room, const QString &text);
  // "/kick", "/chanban", "/ban", "/subban" and "/suspend", each allowed by
  // the account's rights; the server, not the client's menu, decides.
  void moderate(StandinClient &c, Room &room, const QString &word, const QString &arg);
  void removeFrom(Room &room, StandinClient &target, const QString &notice);
  void sendUsers(const Room &room);
  // One message to every member of the room, framed once.
  void toRoom(const Room &room, msg::Id id, const QString &payload);
  void hostLine(const Room &room, const QString &text, StandinClient *only = nullptr);

  Hub &m_hub;
};
