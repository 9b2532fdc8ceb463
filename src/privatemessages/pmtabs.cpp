#include "privatemessages/pmtabs.h"

#include <algorithm>

PmTabs::PmTabs() : m_tabs{Tab{}} {}

const PmTabs::Tab *PmTabs::selectedTab() const {
  return m_selected >= 0 && m_selected < m_tabs.size() ? &m_tabs[m_selected] : nullptr;
}

int PmTabs::find(const QString &nick) const {
  const QString wanted = nick.toLower();
  for (int i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i].slot != 0 && m_tabs[i].caption.toLower() == wanted) return i;
  return -1;
}

int PmTabs::findSlot(int slot) const {
  for (int i = 0; i < m_tabs.size(); ++i)
    if (m_tabs[i].slot == slot) return i;
  return -1;
}

bool PmTabs::hasPlaceholder() const {
  return findSlot(0) >= 0;
}

int PmTabs::nextSlot() const {
  int highest = 0;
  for (const Tab &t : m_tabs) highest = std::max(highest, t.slot);
  return highest + 1;
}

int PmTabs::takePlaceholder(const QString &nick, int image) {
  const int position = findSlot(0);
  if (position < 0) return 0;
  Tab &t = m_tabs[position];
  t.caption = nick;
  t.slot = 1;
  t.image = image;
  return t.slot;
}

int PmTabs::add(const QString &nick, int image) {
  m_tabs.append(Tab{nick, nextSlot(), image});
  return m_tabs.size() - 1;
}

void PmTabs::setImage(int position, int image) {
  if (position >= 0 && position < m_tabs.size()) m_tabs[position].image = image;
}

void PmTabs::select(int position) {
  if (position < 0 || position >= m_tabs.size()) return;
  m_selected = position;
  for (int i = 0; i < m_tabs.size(); ++i) {
    if (i == position)
      m_tabs[i].image = TabIcon::kCurrent;
    else if (m_tabs[i].image == TabIcon::kCurrent)
      m_tabs[i].image = TabIcon::kRead;
  }
}

int PmTabs::remove(int position) {
  if (position < 0 || position >= m_tabs.size()) return -1;
  m_tabs.removeAt(position);
  if (m_tabs.isEmpty()) {
    m_selected = -1;
    return -1;
  }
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
