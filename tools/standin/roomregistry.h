#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct Room {
  QString name;
  QString topic;
  QString password;  // empty: open to everyone
  bool memberCreated = false;
  QString owner;
  QStringList members;  // nicks in the order they joined
  QStringList banned;   // channel bans, letter case ignored
  quint64 serial = 0;   // the order rooms were made in


  bool has(const QString &nick) const;
};

// The rooms that exist now. The service's own rooms always exist; a room a
// member created goes away when its last member leaves.
class RoomRegistry {
 public:
  RoomRegistry();

  Room *find(const QString &name);
  Room &create(const QString &name, const QString &password, const QString &topic, const QString &owner);
  const std::vector<std::unique_ptr<Room>> &all() const { return m_rooms; }
  // In the order the rooms were made.
  QList<Room *> roomsOf(const QString &nick) const;

  // Adds or removes a member; false when nothing changed. Removing the last
  // member of a member-created room removes the room (and `room` dangles).
  bool join(Room &room, const QString &nick);
  bool leave(Room &room, const QString &nick);

  // A room name may hold no separator of the protocol.
  static bool validName(const QString &name);
  static bool hasControls(const QString &text);

 private:
  std::vector<std::unique_ptr<Room>> m_rooms;
  quint64 m_made = 0;
  QHash<QString, Room *> m_byName;  // case-folded: every line names its room
  // Each member's rooms by case-folded nick: what a sign-on, a presence
  // record or a join asks without a walk through every room's members.
  QHash<QString, QList<Room *>> m_roomsOf;
};
