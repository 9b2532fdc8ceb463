#include "tableservice.h"

void TableService::install(Router &router) {
  using A = Router::Access;
  using namespace msg::in;
  router.add(TableGetList, A::SignedOn,
             [](StandinClient &c, const QString &) { c.send(msg::out::TableListing, QString()); });
  auto refuse = [this](StandinClient &c, const QString &) {
    m_hub.attention(c, QStringLiteral("There are no poker tables on this server yet."));
  };
  for (msg::Id id : {TableCreate, TableJoin, TableInvite}) router.add(id, A::SignedOn, refuse);
  // Messages of a table that cannot exist here are dropped.
  for (msg::Id id : {TableLeave, TableSay, TableAct, TableAskCash, TableSitOut})
    router.add(id, A::SignedOn, [](StandinClient &, const QString &) {});
}
