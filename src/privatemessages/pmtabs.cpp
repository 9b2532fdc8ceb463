/*
 * Keeps the tab order, the selection and two lookup tables, by lower-cased nick and by slot, which
 * must agree with the list after each change. Adding a tab or taking the placeholder indexes one
 * position; removing a tab shifts the later ones and rebuilds both tables.
 */
#include "privatemessages/pmtabs.h"

#include <algorithm>

namespace {

// Keeps the first position of a key: an earlier tab wins, as a scan would.
template <typename Key>
void keepFirst(QHash<Key, int> &index, const Key &key, int position) {
  const auto it = index.find(key);
  if (it == index.end())
    index.insert(key, position);
  else if (*it > position)
    *it = position;
}

}  // namespace

PmTabs::PmTabs() : m_tabs{Tab{}} {
  reindex();
}

const PmTabs::Tab *PmTabs::selectedTab() const {
  return m_selected >= 0 && m_selected < m_tabs.size() ? &m_tabs[m_selected] : nullptr;
}

int PmTabs::find(const QString &nick) const {
  return m_byNick.value(nick.toLower(), -1);
}

int PmTabs::findSlot(int slot) const {
  return m_bySlot.value(slot, -1);
}

bool PmTabs::hasPlaceholder() const {
  return findSlot(0) >= 0;
}

int PmTabs::nextSlot() const {
  return m_highestSlot + 1;
}

void PmTabs::index(int position) {
  const Tab &t = m_tabs[position];
  keepFirst(m_bySlot, t.slot, position);
  // The highest slot only rises here; reindex() is what lets it fall. With slots 1 and 3 left, the
  // next tab gets 4.
  m_highestSlot = std::max(m_highestSlot, t.slot);
  // The placeholder is nobody's conversation.
  if (t.slot != 0) keepFirst(m_byNick, t.caption.toLower(), position);
}

void PmTabs::reindex() {
  m_byNick.clear();
  m_bySlot.clear();
  m_highestSlot = 0;
  for (int i = 0; i < m_tabs.size(); ++i) index(i);
}

int PmTabs::takePlaceholder(const QString &nick, int image) {
  // Returns 0 when the placeholder is already taken, which no conversation has as its slot.
  const int position = findSlot(0);
  if (position < 0) return 0;
  Tab &t = m_tabs[position];
  t.caption = nick;
  t.slot = 1;
  t.image = image;
  // Slot 0 must leave the table, or hasPlaceholder() would go on answering true.
  m_bySlot.remove(0);
  index(position);
  return t.slot;
}

int PmTabs::add(const QString &nick, int image) {
  // The placeholder must be taken before the first add(): while it is there nextSlot() is 1, the
  // very number takePlaceholder() hands out.
  m_tabs.append(Tab{nick, nextSlot(), image});
  index(m_tabs.size() - 1);
  return m_tabs.size() - 1;
}

void PmTabs::setImage(int position, int image) {
  if (position >= 0 && position < m_tabs.size()) m_tabs[position].image = image;
}

QList<int> PmTabs::select(int position) {
  QList<int> changed;
  if (position < 0 || position >= m_tabs.size()) return changed;
  m_selected = position;
  for (int i = 0; i < m_tabs.size(); ++i) {
    int &image = m_tabs[i].image;
    const int was = image;
    // Selecting tab 1 while tab 0 is current turns tab 0 to kRead and tab 1 to kCurrent, and both
    // are reported. Selecting the current tab again reports nothing.
    if (i == position)
      image = TabIcon::kCurrent;
    else if (image == TabIcon::kCurrent)
      image = TabIcon::kRead;
    if (image != was) changed.append(i);
  }
  return changed;
}

int PmTabs::remove(int position) {
  if (position < 0 || position >= m_tabs.size()) return -1;
  m_tabs.removeAt(position);
  // Closing is the member's doing, one tab at a time: every later tab
  // moves, so the index is made anew.
  reindex();
  if (m_tabs.isEmpty()) {
    m_selected = -1;
    return -1;
  }
  // Of three tabs, removing position 1 gives 1, the tab that moved up; removing position 2 gives
  // 1, the tab before it.
  const int next = position >= m_tabs.size() ? position - 1 : position;
  // Until the caller selects, the selection stays on a tab that exists.
  if (m_selected >= m_tabs.size())
    m_selected = m_tabs.size() - 1;
  else if (m_selected > position)
    --m_selected;
  return next;
}

int PmTabs::nextPosition(int selected, int count) {
  const int j = selected + 1;
  return j >= count ? 0 : j;
}

int PmTabs::previousPosition(int selected, int count) {
  const int j = selected - 1;
  return j < 0 ? count - 1 : j;
}

QString PmTabs::windowCaption() const {
  return QStringLiteral("Private Messages: (") + QString::number(m_tabs.size()) + u')';
}
