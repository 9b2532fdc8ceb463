/*
 * Keeps the chat rooms and who is in them. Membership is stored twice, in each room's member list
 * and in a map from nick to rooms, and join and leave change both together. Room names and nicks
 * are case-folded as keys. A room made by a member lasts until its last member leaves; the
 * service's rooms stay.
 */
#include "roomregistry.h"

#include <algorithm>

bool Room::has(const QString &nick) const {
  return members.contains(nick, Qt::CaseInsensitive);
}

RoomRegistry::RoomRegistry() {
  // The service's rooms, owned by nobody: whoever comes first runs none of
  // them. The last is the one every new member's on-join list opens.
  const struct {
    const char *name, *topic;
  } service[] = {{"Lobby", "Welcome to Tavemo!"},
                 {"Help Desk", "Questions about Tavemo"},
                 {"Poker Talk", "Cards, chips and bad beats"},
                 {"Tavemo General Chat", "Talk about anything"}};
  // create marks each room as made by a member; without undoing that, leave would delete these
  // once they emptied.
  for (const auto &room : service)
    create(QLatin1String(room.name), {}, QLatin1String(room.topic), {}).memberCreated = false;
}

Room *RoomRegistry::find(const QString &name) {
  return m_byName.value(name.toCaseFolded());
}

Room &RoomRegistry::create(const QString &name, const QString &password, const QString &topic,
                           const QString &owner) {
  auto room = std::make_unique<Room>();
  room->name = name;
  room->password = password;
  room->topic = topic;
  room->owner = owner;
  room->memberCreated = true;
  room->serial = m_made++;
  // An existing entry under the same folded name would be replaced, so callers check with find
  // first.
  m_byName.insert(name.toCaseFolded(), room.get());
  m_rooms.push_back(std::move(room));
  return *m_rooms.back();
}

QList<Room *> RoomRegistry::roomsOf(const QString &nick) const {
  QList<Room *> rooms = m_roomsOf.value(nick.toCaseFolded());
  // The stored list is in joining order; serial puts it in order of creation.
  std::sort(rooms.begin(), rooms.end(), [](const Room *a, const Room *b) { return a->serial < b->serial; });
  return rooms;
}

bool RoomRegistry::join(Room &room, const QString &nick) {
  QList<Room *> &rooms = m_roomsOf[nick.toCaseFolded()];
  if (rooms.contains(&room)) return false;
  rooms.append(&room);
  room.members.append(nick);
  return true;
}

bool RoomRegistry::leave(Room &room, const QString &nick) {
  const qsizetype at =
      std::find_if(room.members.cbegin(), room.members.cend(),
                   [&](const QString &m) { return m.compare(nick, Qt::CaseInsensitive) == 0; }) -
      room.members.cbegin();
  if (at >= room.members.size()) return false;
  room.members.removeAt(at);
  const auto rooms = m_roomsOf.find(nick.toCaseFolded());
  if (rooms != m_roomsOf.end()) {
    rooms->removeOne(&room);
    if (rooms->isEmpty()) m_roomsOf.erase(rooms);
  }
  if (room.members.isEmpty() && room.memberCreated) {
    // Has to come before the erase, which destroys room. The caller's reference is dead after
    // that.
    m_byName.remove(room.name.toCaseFolded());
    m_rooms.erase(
        std::find_if(m_rooms.begin(), m_rooms.end(), [&](const auto &r) { return r.get() == &room; }));
  }
  return true;
}

bool RoomRegistry::validName(const QString &name) {
  if (name.trimmed().isEmpty() || name.size() > 40) return false;
  for (QChar c : name)
    if (c == ':' || c == ';' || c.unicode() < 32) return false;
  return true;
}

bool RoomRegistry::hasControls(const QString &text) {
  return std::any_of(text.cbegin(), text.cend(),
                     [](QChar c) { return c.unicode() < 32 || c.unicode() == 0x7F; });
}
