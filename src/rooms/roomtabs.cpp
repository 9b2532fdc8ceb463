#include "rooms/roomtabs.h"

#include "connection/inrooms.h"
#include "foundation/utilities.h"

#include <algorithm>

RoomTabs::RoomTabs() : m_tabs{RoomTab{}} {}

const RoomTab *RoomTabs::selectedTab() const {
  return m_selected >= 0 && m_selected < count() ? &m_tabs[m_selected] : nullptr;
}

std::optional<int> RoomTabs::find(const QString &room) const {
  for (int i = 0; i < count(); ++i)
    if (!m_tabs[i].caption.isEmpty() && m_tabs[i].caption.compare(room, Qt::CaseInsensitive) == 0) return i;
  return std::nullopt;
}

std::optional<int> RoomTabs::positionOf(int index) const {
  if (index <= 0) return std::nullopt;
  for (int i = 0; i < count(); ++i)
    if (m_tabs[i].index == index) return i;
  return std::nullopt;
}

int RoomTabs::highestIndex() const {
  int highest = 0;
  for (const RoomTab &t : m_tabs) highest = std::max(highest, t.index);
  return highest;
}

bool RoomTabs::IsInRoom(const QString &room) const {
  const std::optional<int> at = find(room);
  return at && !m_tabs[*at].users.isEmpty();
}

QString RoomTabs::ListActiveRooms() const {
  QString rooms;
  for (const RoomTab &t : m_tabs)
    if (t.isRoom() && !t.users.isEmpty()) rooms += t.caption + u';';
  return rooms;
}

RoomTabs::Opened RoomTabs::open(const QString &room) {
  Opened opened{Opened::How::Added, -1, 0};
  for (int i = 0; i < count() && opened.position < 0; ++i) {
    RoomTab &t = m_tabs[i];
    if (!t.caption.isEmpty() && t.caption.compare(room, Qt::CaseInsensitive) == 0) {
      opened = {Opened::How::Existing, i, t.index};
    } else if (t.caption.isEmpty()) {
      t.caption = room;
      t.index = 1;
      t.image = kSelectedTabImage;
      opened = {Opened::How::TookOverDesignTab, i, 1};
    }
  }
  if (opened.position < 0) {
    RoomTab t;
    t.caption = room;
    t.index = highestIndex() + 1;
    m_tabs.append(t);
    opened = {Opened::How::Added, count() - 1, t.index};
  }
  m_tabs[opened.position].state = RoomState::On;
  select(opened.position);
  return opened;
}

void RoomTabs::select(int position) {
  if (position < 0 || position >= count()) return;
  m_selected = position;
  for (int i = 0; i < count(); ++i) {
    if (i == position)
      m_tabs[i].image = kSelectedTabImage;
    else if (m_tabs[i].image == kSelectedTabImage)
      m_tabs[i].image = kOtherTabImage;
  }
}

void RoomTabs::setImage(int position, int image) {
  if (position >= 0 && position < count()) m_tabs[position].image = image;
}

void RoomTabs::remove(int position) {
  if (position < 0 || position >= count()) return;
  m_tabs.removeAt(position);
  if (m_tabs.isEmpty()) {
    m_selected = -1;
    return;
  }
  const int next = m_selected > position ? m_selected - 1 : std::min(m_selected, count() - 1);
  select(next);
}

void RoomTabs::setUsers(int position, const QStringList &names) {
  if (position < 0 || position >= count()) return;
  QList<RoomUser> users;
  for (const QString &name : names)
    if (!name.isEmpty()) users.append({StripNickMarks(name), in::RoomUsers::levelOf(name)});
  m_tabs[position].users = users;
}

void RoomTabs::setState(int position, RoomState state) {
  if (position >= 0 && position < count()) m_tabs[position].state = state;
}

void RoomTabs::setOff(int position) {
  if (position < 0 || position >= count()) return;
  m_tabs[position].users.clear();
  m_tabs[position].state = RoomState::Off;
}

QList<RoomTabs::Rejoin> RoomTabs::rejoinPlan() const {
  QList<Rejoin> plan;
  for (const RoomTab &t : m_tabs)
    if (t.isRoom()) plan.append({t.caption, static_cast<int>(plan.size()) + 1});
  return plan;
}

namespace roomstatus {

QString WindowCaption(int tabCount, const QString &selectedRoom) {
  return QString::number(tabCount) +
         (tabCount > 1 ? QStringLiteral(" Channels: (") : QStringLiteral(" Channel: (")) + selectedRoom +
         u')';
}

QString ChannelPanel(const QString &room) {
  return QStringLiteral("Channel: ") + room;
}

QString UsersPanel(int users) {
  return QStringLiteral("Users: ") + QString::number(users);
}

}  // namespace roomstatus
