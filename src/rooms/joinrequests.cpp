#include "rooms/joinrequests.h"

void JoinRequests::asked(const QString &room) {
  m_rooms.insert(key(room));
  if (m_onAsked) m_onAsked(room);
}

bool JoinRequests::answered(const QString &room) {
  return m_rooms.remove(key(room));
}
