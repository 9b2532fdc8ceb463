/*
 * Keeps the groups and their buddies in nested lists, with two hashes of case-folded names beside
 * them for lookups. An edit finds its place through the hashes, then changes lists and hashes
 * together; if they disagreed, a lookup would yield -1 and index outside a list. m_where stores a
 * group's key and not its index, so removing a group renumbers m_groupAt alone, while renaming one
 * must rewrite the entries of its buddies.
 */
#include "mainwindow/buddylist.h"

#include <algorithm>

namespace {

// Names match ignoring letter case, as QString::compare does it.
QString folded(const QString &name) {
  return name.toCaseFolded();
}

qsizetype indexIn(const QList<BuddyList::Buddy> &buddies, const QString &nick) {
  for (qsizetype i = 0; i < buddies.size(); ++i)
    if (buddies[i].nick.compare(nick, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

void BuddyList::reset() {
  // m_made is not set back, so buddies made after a reset still get higher numbers than those
  // before it.
  m_groups = {Group{buddy::defaultGroup(), true, {}}};
  m_groupAt = {{folded(buddy::defaultGroup()), 0}};
  m_where.clear();
}

// Stores the index of each group from `first` on, overwriting the old one. After group 2 of 0 to 4
// is removed, the former 3 and 4 are stored as 2 and 3.
void BuddyList::indexGroupsFrom(int first) {
  for (int i = first; i < m_groups.size(); ++i) m_groupAt.insert(folded(m_groups[i].key), i);
}

int BuddyList::groupIndex(const QString &key) const {
  return m_groupAt.value(folded(key), -1);
}

std::optional<int> BuddyList::groupSize(const QString &key) const {
  const int i = groupIndex(key);
  if (i < 0) return std::nullopt;
  return static_cast<int>(m_groups[i].buddies.size());
}

bool BuddyList::isBuddy(const QString &nick) const {
  return m_where.contains(folded(nick));
}

QString BuddyList::groupOf(const QString &nick) const {
  return m_where.value(folded(nick));
}

QString BuddyList::nickOf(const QString &nick) const {
  const QString group = groupOf(nick);
  // Group keys are never empty, so an empty text can only mean an unknown nick; past this check
  // both lookups below find their entry.
  if (group.isEmpty()) return {};
  const Group &g = m_groups[groupIndex(group)];
  return g.buddies[indexIn(g.buddies, nick)].nick;
}

bool BuddyList::addGroup(const QString &key) {
  if (key.isEmpty() || groupIndex(key) >= 0) return false;
  m_groups.append(Group{key, true, {}});
  m_groupAt.insert(folded(key), static_cast<int>(m_groups.size()) - 1);
  return true;
}

bool BuddyList::addBuddy(const QString &groupKey, const QString &nick) {
  const int g = groupIndex(groupKey);
  if (g < 0 || nick.isEmpty() || isBuddy(nick)) return false;
  m_groups[g].buddies.append(Buddy{nick, ++m_made});
  // The group's own spelling of its key is stored, not the caller's, so groupOf returns the name
  // as the list shows it.
  m_where.insert(folded(nick), m_groups[g].key);
  return true;
}

bool BuddyList::removeGroup(const QString &key) {
  const int g = groupIndex(key);
  if (g < 0) return false;
  // The nicks must leave m_where first, while the group still holds the buddies to read them from.
  for (const Buddy &b : std::as_const(m_groups[g].buddies)) m_where.remove(folded(b.nick));
  // The default group is only emptied, because isDefault knows it by index 0.
  if (isDefault(g)) {
    m_groups[g].buddies.clear();
  } else {
    m_groupAt.remove(folded(m_groups[g].key));
    m_groups.removeAt(g);
    indexGroupsFrom(g);
  }
  return true;
}

bool BuddyList::removeBuddy(const QString &nick) {
  const QString group = groupOf(nick);
  if (group.isEmpty()) return false;
  QList<Buddy> &buddies = m_groups[groupIndex(group)].buddies;
  buddies.removeAt(indexIn(buddies, nick));
  m_where.remove(folded(nick));
  return true;
}

bool BuddyList::moveBuddy(const QString &nick, const QString &groupKey) {
  const int to = groupIndex(groupKey);
  const QString from = groupOf(nick);
  if (to < 0 || from.isEmpty()) return false;
  QList<Buddy> &source = m_groups[groupIndex(from)].buddies;
  // The buddy is taken out before it is appended, so a move within its own group puts it last
  // there. It keeps its `made` number, so a move does not change its place in the upload.
  const Buddy moved = source.takeAt(indexIn(source, nick));
  m_groups[to].buddies.append(moved);
  m_where.insert(folded(nick), m_groups[to].key);
  return true;
}

buddy::NameCheck BuddyList::checkNewBuddy(const QString &nick) const {
  if (nick.isEmpty()) return buddy::NameCheck::Empty;
  if (nick == buddy::defaultGroup()) return buddy::NameCheck::Reserved;
  if (isBuddy(nick)) return buddy::NameCheck::Duplicate;
  return buddy::NameCheck::Ok;
}

buddy::NameCheck BuddyList::renameGroup(const QString &key, const QString &name) {
  const int g = groupIndex(key);
  // An unknown group is answered as Empty too, like a missing name.
  if (name.isEmpty() || g < 0) return buddy::NameCheck::Empty;
  if (isDefault(g)) return buddy::NameCheck::Reserved;
  const int other = groupIndex(name);
  // Finding the group itself is no clash: "friends" may become "Friends".
  if (other >= 0 && other != g) return buddy::NameCheck::Duplicate;
  // Remove before insert: when both names fold alike, the other order would delete the entry just
  // made.
  m_groupAt.remove(folded(m_groups[g].key));
  m_groupAt.insert(folded(name), g);
  m_groups[g].key = name;
  // m_where names groups by key, so each buddy of the group must point to the new name or its
  // group could no longer be found.
  for (const Buddy &b : std::as_const(m_groups[g].buddies)) m_where.insert(folded(b.nick), name);
  return buddy::NameCheck::Ok;
}

buddy::NameCheck BuddyList::renameBuddy(const QString &nick, const QString &name) {
  const QString group = groupOf(nick);
  if (name.isEmpty() || group.isEmpty()) return buddy::NameCheck::Empty;
  if (name == buddy::defaultGroup()) return buddy::NameCheck::Reserved;
  // The same buddy in another letter case is no duplicate.
  if (isBuddy(name) && folded(name) != folded(nick)) return buddy::NameCheck::Duplicate;
  QList<Buddy> &buddies = m_groups[groupIndex(group)].buddies;
  buddies[indexIn(buddies, nick)].nick = name;
  // Removed first for the same reason as in renameGroup: a change of letter case alone folds to
  // the same entry.
  m_where.remove(folded(nick));
  m_where.insert(folded(name), group);
  return buddy::NameCheck::Ok;
}

bool BuddyList::setExpanded(const QString &key, bool expanded) {
  const int g = groupIndex(key);
  if (g < 0 || m_groups[g].expanded == expanded) return false;
  m_groups[g].expanded = expanded;
  return true;
}

// Gathers the buddies group by group, then sorts them by `made`. With 1 and 3 in the first group
// and 2 in the second, the result runs 1, 2, 3. The numbers are unique, so the sort has no ties to
// order.
QList<out::BuddyRef> BuddyList::upload() const {
  struct Made {
    quint64 made;
    out::BuddyRef ref;
  };
  QList<Made> all;
  all.reserve(m_where.size());
  for (const Group &g : m_groups)
    for (const Buddy &b : g.buddies) all.append({b.made, {g.key, b.nick}});
  std::sort(all.begin(), all.end(), [](const Made &a, const Made &b) { return a.made < b.made; });
  QList<out::BuddyRef> refs;
  refs.reserve(all.size());
  for (const Made &m : all) refs.append(m.ref);
  return refs;
}
