/*
 * Keeps each added client as a bare pointer in two maps ordered by id, one over all and one for
 * its address, so it must be removed before it is destroyed, or firstIdle would follow a dead
 * pointer.
 */
#include "newcomers.h"

#include "standinclient.h"

void Newcomers::add(StandinClient &client) {
  m_all.emplace(client.id(), &client);
  m_byAddress[client.peerAddress()].emplace(client.id(), &client);
}

void Newcomers::remove(const StandinClient &client) {
  // A client already removed ends here, so a second call does no harm.
  if (m_all.erase(client.id()) == 0) return;
  const auto from = m_byAddress.find(client.peerAddress());
  if (from == m_byAddress.end()) return;
  from->erase(client.id());
  // Dropping emptied addresses keeps the hash from growing with each address ever seen.
  if (from->empty()) m_byAddress.erase(from);
}

qsizetype Newcomers::countFrom(quint32 address) const {
  const auto from = m_byAddress.constFind(address);
  return from == m_byAddress.cend() ? 0 : qsizetype(from->size());
}

StandinClient *Newcomers::oldestFrom(quint32 address) const {
  const auto from = m_byAddress.constFind(address);
  return from == m_byAddress.cend() ? nullptr : firstIdle(*from);
}

StandinClient *Newcomers::firstIdle(const ById &clients) {
  // Passes over those logging in, asked for only once a bound is reached:
  // the bound's worth at most.
  for (const auto &[id, client] : clients)
    if (client->stage == StandinClient::Stage::Greeting && !client->paused()) return client;
  return nullptr;
}
