#pragma once

#include "protocol.h"

#include <QHash>
#include <QString>

#include <functional>

class StandinClient;

// The explicit table from (type, subtype) to the handler of a client
// message. Most messages mean something only from a signed-on member.
class Router {
 public:
  enum class Access { Anyone, SignedOn };
  using Handler = std::function<void(StandinClient &client, const QString &payload)>;

  void add(msg::Id id, Access access, Handler handler);
  // False when the pair has no handler or the client may not use it yet.
  bool route(StandinClient &client, int type, int subtype, const QString &payload) const;

 private:
  struct Entry {
    Access access;
    Handler handler;
  };
  static quint32 key(int type, int subtype) { return quint32(type) << 16 | quint32(subtype); }
  QHash<quint32, Entry> m_table;
};
