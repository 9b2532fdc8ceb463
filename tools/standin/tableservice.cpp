/*
 * Runs poker tables for signed-on members: install() ties the router's table messages to handlers
 * that split the payload, find the table by name or by the sender's seat, and call its
 * PokerEngine. Refusals go back through the hub as attention messages, while the engine's own
 * output reaches members by nick through the callback given in create(). A taken seat, a leave or
 * a game action is followed by settle(), which schedules the next hand or drops a table with no
 * players. Since settle() can destroy the table, callers either hold a shared_ptr copy or do not
 * touch the table again.
 */
#include "tableservice.h"

#include "foundation/clock.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

constexpr int kNameMax = 25;
constexpr int kDescriptionMax = 60;
constexpr int kPasswordMax = 50;

// Expects a name that is trimmed already. The length counts UTF-16 units: 25 pass, 26 fail. A ';'
// is refused as it is the character invite() splits its payload at.
bool validName(const QString &name) {
  if (name.isEmpty() || name.size() > kNameMax) return false;
  for (QChar ch : name)
    if (ch == ':' || ch == ';' || ch.unicode() < 0x20) return false;
  return true;
}

}  // namespace

void TableService::install(Router &router) {
  using A = Router::Access;
  using namespace msg::in;
  router.add(TableGetList, A::SignedOn, [this](StandinClient &c, const QString &) { list(c); });
  router.add(TableCreate, A::SignedOn, [this](StandinClient &c, const QString &p) { create(c, p); });
  router.add(TableJoin, A::SignedOn, [this](StandinClient &c, const QString &p) { join(c, p); });
  router.add(TableLeave, A::SignedOn, [this](StandinClient &c, const QString &p) { leave(c, p); });
  router.add(TableInvite, A::SignedOn, [this](StandinClient &c, const QString &p) { invite(c, p); });
  router.add(TableSay, A::SignedOn, [this](StandinClient &c, const QString &p) {
    // value() gives an empty string for a missing field, so a short payload is no out-of-range
    // access; the size check below then drops it.
    const QList<QString> f = msg::split(p, msg::kField, 2);
    Table *t = find(f.value(0));
    // Control characters would cut the line short or into fields elsewhere.
    QString text = f.value(1);
    text.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
    if (t && f.size() == 2 && !text.trimmed().isEmpty()) t->engine->say(c.nick, text);
  });
  // The table of an action is the one where it is the member's turn.
  router.add(TableAct, A::SignedOn, [this](StandinClient &c, const QString &p) {
    for (const auto &t : std::as_const(m_tables)) {
      const int seat = t->engine->seatOf(c.nick);
      if (seat && t->engine->handRunning() && t->engine->turnSeat() == seat) {
        // settle() may remove the table from m_tables, which would leave `t` dangling; this copy
        // keeps the table alive until the handler returns. The return matters too, as the loop's
        // iterators may be invalid by then.
        const auto keep = t;
        keep->engine->act(c.nick, p);
        settle(*keep);
        return;
      }
    }
  });
  router.add(TableSitOut, A::SignedOn, [this](StandinClient &c, const QString &p) {
    // "+" passes true to sitOut(), "-" passes false, and any other payload is ignored without a
    // reply.
    if (p == QLatin1String("+") || p == QLatin1String("-"))
      atTable(c, [&](PokerEngine &e) { e.sitOut(c.nick, p == QLatin1String("+")); });
  });
  router.add(TableAskCash, A::SignedOn, [this](StandinClient &c, const QString &) {
    atTable(c, [&](PokerEngine &e) { e.askCash(c.nick); });
  });
}

// Names match without regard to case, so create() refuses "river" while "River" exists. The
// pointer is borrowed from m_tables and holds only until settle() drops the table.
TableService::Table *TableService::find(const QString &name) const {
  for (const auto &t : m_tables)
    if (t->engine->name().compare(name, Qt::CaseInsensitive) == 0) return t.get();
  return nullptr;
}

PokerEngine *TableService::table(const QString &name) const {
  Table *t = find(name);
  return t ? t->engine.get() : nullptr;
}

void TableService::list(StandinClient &c) {
  QStringList rows;
  for (const auto &t : std::as_const(m_tables)) {
    const PokerEngine &e = *t->engine;
    rows.append(
        QStringList{QString::number(e.playerCount()), e.name(), e.description(), msg::flag(e.isProtected())}
            .join(msg::kField));
  }
  // With no tables the reply still goes out, with an empty payload.
  c.send(msg::out::TableListing, rows.join(msg::kRecord));
}

void TableService::create(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, msg::kField, 3);
  const QString name = f.value(0).trimmed();
  if (!validName(name)) {
    m_hub.attention(c, QStringLiteral("A table name needs 1 to %1 characters and cannot hold \":\" or \";\".")
                           .arg(kNameMax));
    return;
  }
  if (find(name)) {
    m_hub.attention(c, QStringLiteral("The table %1 already exists.").arg(name));
    return;
  }
  // The cut to 60 comes before control characters are removed, so a description that holds some
  // can end up shorter than 60.
  QString description = f.value(2).trimmed().left(kDescriptionMax);
  description.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
  // A fixed seed gives each table its own repeatable order: with seed 100 the first three tables
  // get 100, 101 and 102. m_created is not lowered when a table is dropped, so its number is not
  // handed out again.
  const quint32 seed = m_config.seed ? m_config.seed + m_created : QRandomGenerator::global()->generate();
  ++m_created;
  auto t = std::make_shared<Table>();
  t->engine = std::make_unique<PokerEngine>(name, description, f.value(1).left(kPasswordMax), seed,
                                            [this](const QString &nick, msg::Id id, const QString &p) {
                                              // The nick is looked up at each send, so the engine
                                              // holds no client pointer that could outlive a
                                              // connection; messages for a member who is offline
                                              // are dropped.
                                              if (StandinClient *to = m_hub.online(nick)) to->send(id, p);
                                            });
  t->nextHand = std::make_unique<QTimer>();
  t->nextHand->setSingleShot(true);
  // The table owns the timer and the timer's connection owns this lambda, so capturing a
  // shared_ptr would form a cycle and the table would never be freed. The locked pointer keeps the
  // table alive while settle() may drop it.
  QObject::connect(t->nextHand.get(), &QTimer::timeout, [this, weak = std::weak_ptr<Table>(t)] {
    if (const auto table = weak.lock()) {
      table->engine->startHand();
      settle(*table);
    }
  });
  m_tables.append(t);
  seat(c, *t, f.value(1));
}

void TableService::join(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, msg::kField, 2);
  Table *t = find(f.value(0));
  if (!t) {
    m_hub.attention(c, QStringLiteral("There is no table called %1.").arg(f.value(0)));
    return;
  }
  seat(c, *t, f.value(1));
}

// Shared by create() and join(). On Seated, settle() may start the pause before a hand; the other
// results only tell the member why no seat was given.
void TableService::seat(StandinClient &c, Table &t, const QString &password) {
  const QString name = t.engine->name();
  switch (t.engine->join(c.nick, password)) {
    case PokerEngine::Join::Seated:
      settle(t);
      return;
    case PokerEngine::Join::Full:
      m_hub.attention(c, QStringLiteral("The table %1 is full.").arg(name));
      return;
    case PokerEngine::Join::AlreadySeated:
      m_hub.attention(c, QStringLiteral("You are already at the table %1.").arg(name));
      return;
    case PokerEngine::Join::WrongPassword:
      m_hub.attention(c, QStringLiteral("The table %1 needs the right password.").arg(name));
      return;
  }
}

void TableService::leave(StandinClient &c, const QString &name) {
  Table *t = find(name);
  // An unknown table name is ignored without a message, unlike in join().
  if (!t) return;
  t->engine->leave(c.nick);
  settle(*t);
}

void TableService::leaveAll(StandinClient &c) {
  // Iterates over a copy because settle() may remove entries from m_tables; the copy also holds
  // the tables alive during the loop.
  const auto tables = m_tables;
  for (const auto &t : tables) {
    if (!t->engine->isSeated(c.nick)) continue;
    t->engine->leave(c.nick);
    settle(*t);
  }
}

// Runs `step` on each table where the member's nick has a seat and settles it afterwards. It walks
// a copy of the list for the same reason as leaveAll().
void TableService::atTable(StandinClient &c, const std::function<void(PokerEngine &)> &step) {
  const auto tables = m_tables;
  for (const auto &t : tables) {
    if (!t->engine->isSeated(c.nick)) continue;
    step(*t->engine);
    settle(*t);
  }
}

void TableService::invite(StandinClient &c, const QString &payload) {
  // The payload is "<nick>;<table>". The null checks on both look-ups must stay ahead of the later
  // tests, which dereference them.
  const QList<QString> f = msg::split(payload, ';', 2);
  StandinClient *invitee = m_hub.online(f.value(0));
  Table *t = find(f.value(1));
  if (!invitee) {
    m_hub.attention(c, QStringLiteral("%1 is not online.").arg(f.value(0)));
    return;
  }
  if (!t || !t->engine->isSeated(c.nick)) {
    m_hub.attention(c, QStringLiteral("You are not at a table called %1.").arg(f.value(1)));
    return;
  }
  if (invitee == &c) {
    m_hub.attention(c, QStringLiteral("You cannot invite yourself."));
    return;
  }
  if (t->engine->isSeated(invitee->nick)) {
    m_hub.attention(c,
                    QStringLiteral("%1 is at the table %2 already.").arg(invitee->nick, t->engine->name()));
    return;
  }
  // The invitee's client drops invitations from members he ignores.
  invitee->send(msg::out::TableInvitation,
                QStringList{t->engine->name(), c.nick, msg::flag(t->engine->isProtected())}.join(QChar(0)));
}

void TableService::settle(Table &t) {
  if (t.engine->playerCount() == 0) {
    t.nextHand->stop();
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
      if (m_tables[i].get() != &t) continue;
      // The timer may be the caller: let it go after this event.
      t.nextHand.release()->deleteLater();
      // This may free `t` itself when no caller holds a copy, so nothing may follow but the
      // return. The timer pointer is null by now, so a dropped table must not be settled again.
      m_tables.removeAt(i);
      return;
    }
    return;
  }
  // A running pause is left alone: someone joining midway does not restart it and so cannot keep
  // pushing the next hand back.
  if (t.engine->canDeal() && !t.nextHand->isActive())
    t.nextHand->start(Clock::interval(m_config.handPauseMs));
}
