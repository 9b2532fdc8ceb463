#include "rooms/joinrequests.h"

void JoinRequests::asked(const QString &room) {
  m_rooms.insert(key(room));
  if (m_onAsked) m_onAsked(JoinPlace::Room, room);
}

void JoinRequests::askedTable(const QString &table) {
  // A table's window opens forward whoever asked: only the keys wait for it.
  if (m_onAsked) m_onAsked(JoinPlace::Table, table);
}

bool JoinRequests::answered(const QString &room) {
  return m_rooms.remove(key(room));
}
