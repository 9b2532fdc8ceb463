#pragma once

#include <QHash>
#include <QtGlobal>

#include <map>

class StandinClient;

// The connections that have not signed on, oldest first, by address and in
// all: where a newcomer's room comes from once they reach their bounds.
class Newcomers {
 public:
  void add(StandinClient &client);
  // Signed on, or gone.
  void remove(const StandinClient &client);

  qsizetype count() const { return qsizetype(m_all.size()); }
  qsizetype countFrom(quint32 address) const;
  // The oldest that may be closed for room, or null: one that is logging in
  // (its password with a worker, or accepted) is on its way to signing on
  // and stays.
  StandinClient *oldest() const { return firstIdle(m_all); }
  StandinClient *oldestFrom(quint32 address) const;

 private:
  using ById = std::map<int, StandinClient *>;  // ids grow in the order of arrival
  static StandinClient *firstIdle(const ById &clients);

  ById m_all;
  QHash<quint32, ById> m_byAddress;
};
