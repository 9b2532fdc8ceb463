/*
 * Looks up a message's handler by type and subtype, and runs it only if the client's stage
 * permits.
 */
#include "router.h"

#include "standinclient.h"

// Adding the same pair again replaces the earlier entry.
void Router::add(msg::Id id, Access access, Handler handler) {
  m_table.insert(key(id.type, id.subtype), Entry{access, std::move(handler)});
}

bool Router::route(StandinClient &client, int type, int subtype, const QString &payload) const {
  const auto it = m_table.constFind(key(type, subtype));
  if (it == m_table.cend()) return false;
  if (it->access == Access::SignedOn && client.stage != StandinClient::Stage::SignedOn) return false;
  it->handler(client, payload);
  return true;
}
