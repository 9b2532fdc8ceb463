/*
 * Turns rosters and presence records into a live tree of group and buddy nodes, kept beside the
 * whole list in m_list. The groups own their buddies; the hashes hold plain pointers to the same
 * nodes, so adding or removing a node has to update them as well. A record sets a buddy's tint,
 * and the tint decides what a later Refresh or ApplyTheme does with it. m_text sums the lengths of
 * the keys in the tree, which roomFor checks before a node is made.
 */
#include "mainwindow/buddymodel.h"

#include <algorithm>
#include <utility>

namespace {

bool isTrue(const QString &flag) {
  return flag == QLatin1String("True");
}

}  // namespace

BuddyModel::BuddyModel(QObject *parent) : QObject(parent) {}

BuddyModel::~BuddyModel() = default;

int BuddyModel::total(const QString &key) const {
  // A group the list lacks counts no buddies (never an empty count).
  return m_list.groupSize(key).value_or(0);
}

// An empty nick asks for room for the group alone. The key counts only when the group is new:
// "Ann" in a new group "Work" needs 3 + 4 = 7 characters, in an existing one 3.
bool BuddyModel::roomFor(const QString &nick, const QString &key) const {
  const bool newGroup = !m_groupByKey.contains(key.toLower());
  if (newGroup && static_cast<int>(m_groups.size()) >= kMostGroups) return false;
  const qsizetype text = nick.size() + (newGroup ? key.size() : 0);
  return (nick.isEmpty() || buddyCount() < kMostBuddies) && m_text + text <= kMostText;
}

BuddyModel::Group *BuddyModel::addGroup(const QString &key) {
  m_text += key.size();
  auto g = std::make_unique<Group>();
  g->id = ++m_nextId;
  g->key = key;
  g->caption = key;
  Group *raw = g.get();
  m_groups.push_back(std::move(g));
  m_groupByKey.insert(key.toLower(), raw);
  m_groupById.insert(raw->id, raw);
  return raw;
}

// Tints must be set here, so that m_unsettled holds exactly the buddies tinted Online or Offline.
// m_black only gains ids; ApplyTheme skips those whose tint has changed since.
void BuddyModel::setTint(Buddy &b, Tint tint) {
  b.tint = tint;
  if (tint == Tint::Online || tint == Tint::Offline)
    m_unsettled.insert(b.id);
  else
    m_unsettled.erase(b.id);
  if (tint == Tint::Black) m_black.insert(b.id);
}

void BuddyModel::removeBuddy(Group &g, size_t row) {
  // The node is moved out before its slot is erased, so its id and key can still be read for the
  // clean-up and the signal.
  const std::unique_ptr<Buddy> b = std::move(g.children[row]);
  g.children.erase(g.children.begin() + static_cast<std::ptrdiff_t>(row));
  m_unsettled.erase(b->id);
  // The key is what was counted when the node was made; `text` may have changed since.
  m_text -= b->key.size();
  m_buddyByKey.remove(b->key.toLower());
  m_buddyById.remove(b->id);
  Q_EMIT buddyRemoved(b->id);
}

// Works in two passes: the first fills the list and makes the missing groups, the second writes
// their captions and announces them. The totals are right only once every entry is in the list.
int BuddyModel::LoadBuddyList(const in::BuddyRoster &roster) {
  m_list.reset();
  QList<Group *> made;
  QSet<QString> leftOut;
  for (const in::BuddyRoster::Entry &e : roster.entries) {
    if (m_list.groupIndex(e.group) < 0) m_list.addGroup(e.group);
    // A nick already listed stays in the first group that names it.
    m_list.addBuddy(e.group, e.nick);
    // A group already in the live tree keeps its node, buddies and caption.
    if (findGroup(e.group)) continue;
    if (roomFor({}, e.group))
      made.append(addGroup(e.group));
    else
      leftOut.insert(e.group.toLower());
  }
  Q_EMIT listChanged();
  // Each new group counts all its buddies of the list.
  for (Group *g : std::as_const(made)) {
    g->caption = buddy::LoadedCaption(g->key, total(g->key));
    Q_EMIT groupAdded(g->id);
  }
  return static_cast<int>(leftOut.size());
}

int BuddyModel::ApplyStatus(const in::BuddyStatusChanged &status) {
  int leftOut = 0;
  for (const in::BuddyStatusChanged::Record &r : status.records)
    if (!UpdateBuddyStatus(r, status.quiet)) ++leftOut;
  return leftOut;
}

// "+" adds or updates a node, "u" updates one that exists, and "-" only marks it offline, leaving
// the removal to Refresh. Other codes change nothing and return true, since false is kept for a
// buddy without room.
bool BuddyModel::UpdateBuddyStatus(const in::BuddyStatusChanged::Record &r, bool quiet) {
  buddy::BuddyEntry entry = buddy::BuddyEntry::split(r.entry);
  if (entry.nick.isEmpty()) return true;  // a node needs a name
  // Without a group in the record, the list's own group for the nick is used, then the default
  // group.
  if (entry.group.isEmpty()) {
    entry.group = m_list.groupOf(entry.nick);
    if (entry.group.isEmpty()) entry.group = buddy::defaultGroup();
  }
  const QString &nick = entry.nick;
  const bool away = isTrue(r.away);
  const bool inRoom = isTrue(r.inRoom);
  const bool idle = isTrue(r.idle);
  const QString tooltip = buddy::BuddyTooltipText(nick, away, inRoom, idle, r.version, r.awayText);
  Buddy *b = m_buddyByKey.value(nick.toLower());

  if (r.code == QLatin1String("-")) {
    if (!b) return true;
    setTint(*b, Tint::Offline);
    b->picture = buddy::Offline;
    b->tooltip = tooltip;
    Q_EMIT buddyChanged(b->id);
    if (!quiet) Q_EMIT presenceNotice(nick, false);
    return true;
  }

  if (r.code == QLatin1String("+")) {
    // Away comes before quiet. A quiet record goes straight to Body, so it has nothing to settle
    // at the refresh.
    const Tint tint = away ? Tint::Away : quiet ? Tint::Body : Tint::Online;
    if (b) {
      // A buddy who is back before the refresh removed it keeps its node, because the new tint
      // replaces Offline.
      setTint(*b, tint);
      b->picture = buddy::PresenceImage(away, inRoom);
      b->tooltip = tooltip;
      Q_EMIT buddyChanged(b->id);
    } else {
      if (!roomFor(nick, entry.group)) return false;
      // The total comes from the list, not the tree: a group the list lacks gives 0, so its first
      // buddy makes the caption "Work (1/0)".
      const int size = total(entry.group);
      Group *g = m_groupByKey.value(entry.group.toLower());
      if (!g) {
        g = addGroup(entry.group);
        Q_EMIT groupAdded(g->id);
      }
      auto made = std::make_unique<Buddy>();
      made->id = ++m_nextId;
      made->groupId = g->id;
      made->key = nick;
      made->text = nick;
      made->picture = buddy::PresenceImage(away, inRoom);
      made->tooltip = tooltip;
      m_text += nick.size();
      // The plain pointer stays valid when `made` is moved into the group below, as the node
      // itself does not move.
      b = made.get();
      setTint(*b, tint);
      g->children.push_back(std::move(made));
      m_buddyByKey.insert(nick.toLower(), b);
      m_buddyById.insert(b->id, b);
      Q_EMIT buddyAdded(b->id);
      g->caption = buddy::GroupCaption(g->key, static_cast<int>(g->children.size()), size);
      Q_EMIT groupChanged(g->id);
      // Settles buddies that earlier "u" records left Black; the new one is never Black itself.
      ApplyTheme();
    }
    if (!quiet) Q_EMIT presenceNotice(nick, true);
    return true;
  }

  if (r.code == QLatin1String("u")) {
    if (!b) return true;
    b->picture = buddy::PresenceImage(away, inRoom);
    b->text = nick;
    b->tooltip = tooltip;
    // Away alone does not tint here; idle does.
    setTint(*b, idle ? Tint::Away : Tint::Black);
    Q_EMIT buddyChanged(b->id);
  }
  return true;
}

// All lookups are emptied before the first signal, so no watcher can reach a destroyed node
// through them. m_nextId runs on, which keeps old ids from naming new nodes.
void BuddyModel::ClearBuddyList(Clear form) {
  m_text = 0;
  m_groups.clear();
  m_groupByKey.clear();
  m_buddyByKey.clear();
  m_groupById.clear();
  m_buddyById.clear();
  m_black.clear();
  m_unsettled.clear();
  Q_EMIT liveCleared();
  if (form == Clear::Empty) return;
  m_list.reset();
  Q_EMIT listChanged();
  Group *root = addGroup(buddy::defaultGroup());
  root->caption = buddy::defaultGroup() + QStringLiteral(" (0)");
  Q_EMIT groupAdded(root->id);
}

// Walks the unsettled ids from the lowest and stops after the first removal. With 4 Online, 7
// Offline and 9 Online, this tick settles 4 and removes 7; 9 waits for the next.
void BuddyModel::Refresh() {
  // The set changes as the walk settles its buddies: walk a copy of the ids.
  const std::vector<int> ids(m_unsettled.begin(), m_unsettled.end());
  for (int id : ids) {
    Buddy *b = m_buddyById.value(id);
    // Gone, or tinted otherwise, while an earlier step's signal ran.
    if (!b || (b->tint != Tint::Online && b->tint != Tint::Offline)) continue;
    if (b->tint == Tint::Online) {
      setTint(*b, Tint::Body);
      Q_EMIT buddyChanged(id);
      continue;
    }
    Group &g = *m_groupById.value(b->groupId);
    const auto at = std::find_if(g.children.begin(), g.children.end(),
                                 [id](const std::unique_ptr<Buddy> &child) { return child->id == id; });
    // The buddy is still among the children here, hence the minus one: 3 children in a group of 5
    // give "(2/5)".
    g.caption = buddy::GroupCaption(g.key, static_cast<int>(g.children.size()) - 1, total(g.key));
    Q_EMIT groupChanged(g.id);
    removeBuddy(g, static_cast<size_t>(at - g.children.begin()));
    // One at a time: the next goes at the next tick.
    return;
  }
}

void BuddyModel::ApplyTheme() {
  // The set is emptied before the walk, so an id added while a signal runs waits for the next call
  // and does not disturb the loop.
  for (int id : std::exchange(m_black, {})) {
    Buddy *b = m_buddyById.value(id);
    // Gone, or tinted otherwise since.
    if (!b || b->tint != Tint::Black) continue;
    setTint(*b, Tint::Body);
    Q_EMIT buddyChanged(b->id);
  }
}

void BuddyModel::SetGroupExpanded(int groupId, bool expanded) {
  Group *g = m_groupById.value(groupId);
  // No signal when nothing changes, so a view that reports its own state back does not start a
  // loop.
  if (!g || g->expanded == expanded) return;
  g->expanded = expanded;
  Q_EMIT groupChanged(g->id);
}

namespace buddy {

namespace {

// The numbers come from the model's constants, so the text follows when a bound is changed.
QString bounds() {
  return QStringLiteral(
             "the buddy list shows at most %1 buddies in %2 groups and %3 characters of their names")
      .arg(BuddyModel::kMostBuddies)
      .arg(BuddyModel::kMostGroups)
      .arg(BuddyModel::kMostText);
}

}  // namespace

QString LeftOutText(int count) {
  return bounds() + QStringLiteral(": %1 more buddies were left out").arg(count);
}

QString GroupsLeftOutText(int count) {
  return bounds() + QStringLiteral(": %1 more groups were left out").arg(count);
}

}  // namespace buddy
