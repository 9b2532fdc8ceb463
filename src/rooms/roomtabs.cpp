/*
 * Keeps the list of room tabs with their users, and works out the row changes that turn a shown
 * user list into a new one. A tab is addressed by its position, which shifts when a tab before it
 * goes, while its index stays with the room. open() finds or makes the tab, setUsers() fills it
 * within limits that all tabs share, and setOff() empties it but leaves the tab in place. A tab
 * with users is what counts as being in a room. UserRowSteps stands apart from the tabs and
 * compares two packed lists.
 */
#include "rooms/roomtabs.h"

#include "connection/inrooms.h"
#include "foundation/utilities.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// A user of a stretch of a list, keyed by nick and by how many before him in
// the stretch had that nick, so that repeated nicks pair up in order.
using UserKey = std::pair<QString, int>;

QList<UserKey> keysOf(const PackedUsers &users, qsizetype begin, qsizetype end) {
  QList<UserKey> keys;
  keys.reserve(end - begin);
  QHash<QString, int> seen;
  for (qsizetype i = begin; i < end; ++i) {
    QString nick = users.at(i).nick;
    // Nicks ann, bob, ann give the keys (ann, 0), (bob, 0) and (ann, 1), so no key occurs twice
    // within a stretch. Nicks are told apart by exact letter case. The count is taken before the
    // nick is moved into the key.
    const int before = seen[nick]++;
    keys.append({std::move(nick), before});
  }
  return keys;
}

// Where each of `keys` stands in `other`, or -1.
QList<int> positionsIn(const QList<UserKey> &keys, const QList<UserKey> &other) {
  // The keys are unique, so no insert replaces an earlier position.
  QHash<UserKey, int> at;
  at.reserve(other.size());
  for (int i = 0; i < other.size(); ++i) at.insert(other[i], i);
  QList<int> out;
  out.reserve(keys.size());
  for (const UserKey &key : keys) out.append(at.value(key, -1));
  return out;
}

// The step, or the last one grown when the step goes on where it ends.
void addStep(QList<UserRowStep> &steps, UserRowStep::Kind kind, int row) {
  if (!steps.isEmpty() && steps.last().kind == kind) {
    UserRowStep &last = steps.last();
    // After a removal the next row slides up to the same number, while inserts and updates move
    // on. Removing two rows from row 3 arrives as row 3 twice and becomes one step with count 2;
    // inserting two there arrives as rows 3 and 4.
    if (last.row + (kind == UserRowStep::Kind::Remove ? 0 : last.count) == row) {
      ++last.count;
      return;
    }
  }
  steps.append({kind, row, 1});
}

}  // namespace

// The steps must be applied in order, since each row number counts in the list as the steps before
// it left it. From A B C D to A C E D, the ends A and D stay, B gives Remove at row 1, C is
// matched, and E gives Insert at row 2.
QList<UserRowStep> UserRowSteps(const PackedUsers &shown, const PackedUsers &now) {
  using Kind = UserRowStep::Kind;
  // The rows alike at either end stay as they are; between them, rows are
  // matched by key.
  qsizetype head = 0;
  // Compared where they are packed: the ends of a whole list at every join.
  while (head < shown.size() && head < now.size() && shown.sameAs(head, now, head)) ++head;
  // The tail stops where the head ended, so that no row is counted at both ends: from one "a" to
  // two of them, the head takes the only shown row and the tail stays 0.
  qsizetype tail = 0;
  while (tail < shown.size() - head && tail < now.size() - head &&
         shown.sameAs(shown.size() - 1 - tail, now, now.size() - 1 - tail))
    ++tail;
  const QList<UserKey> was = keysOf(shown, head, shown.size() - tail);
  const QList<UserKey> is = keysOf(now, head, now.size() - tail);
  // Where each shown row's user is in the new list and where each new
  // user's row is among the shown ones, both within the stretch; -1 for one
  // who left or came.
  QList<int> goesTo = positionsIn(was, is);
  QList<int> cameFrom = positionsIn(is, was);
  const int rows = static_cast<int>(was.size());
  const int users = static_cast<int>(is.size());
  QList<UserRowStep> steps;
  // Rows before head + j show the first head + j users of the new list; the
  // rows after them are the shown rows from i on.
  int i = 0;
  int j = 0;
  while (i < rows || j < users) {
    const int row = static_cast<int>(head) + j;
    // Two rows pair up when they are the same user, or when one user left just where another came;
    // that case is a single Update instead of a Remove and an Insert. A matched user whose level
    // changed also gives an Update.
    if (i < rows && j < users && (goesTo[i] == j || (goesTo[i] < 0 && cameFrom[j] < 0))) {
      if (!shown.sameAs(head + i, now, head + j)) addStep(steps, Kind::Update, row);
      ++i;
      ++j;
    } else if (i < rows && (j == users || goesTo[i] < 0)) {
      addStep(steps, Kind::Remove, row);
      ++i;
    } else if (j < users && (i == rows || cameFrom[j] < 0)) {
      addStep(steps, Kind::Insert, row);
      ++j;
    } else if (goesTo[i] - j > cameFrom[j] - i) {
      // The shown row moved further down than the new user came up: the row
      // goes, and comes back where it now belongs.
      cameFrom[goesTo[i]] = -1;
      // From A B C to B C A, A has to go down two places and B comes up one, so A is removed at
      // row 0. Its mark of -1 makes it count as a newcomer later, inserted at row 2.
      addStep(steps, Kind::Remove, row);
      ++i;
    } else {
      // The opposite case: from A B C to C A B, C came up furthest and is inserted at row 0. Its
      // old row, now marked as having left, is removed at row 3 when the walk reaches it.
      goesTo[cameFrom[j]] = -1;
      addStep(steps, Kind::Insert, row);
      ++j;
    }
  }
  // Past this many steps the whole list is replaced: all shown rows go and all new ones come. A
  // step with count 0, from an empty list on either side, is taken out.
  if (steps.size() > kMostUserRowSteps) {
    steps = {{Kind::Remove, 0, static_cast<int>(shown.size())},
             {Kind::Insert, 0, static_cast<int>(now.size())}};
    steps.removeIf([](const UserRowStep &step) { return step.count == 0; });
  }
  return steps;
}

void PackedUsers::reserve(qsizetype users, qsizetype characters) {
  m_nicks.reserve(users, characters);
  m_levels.reserve(users);
}

void PackedUsers::append(const RoomUser &user) {
  m_nicks.append({user.nick});
  // The level is stored in one char, at the same index as the nick, so it has to fit there.
  m_levels.append(static_cast<char>(user.level));
  // The running total lets setUsers() check the shared text limit without unpacking any nicks.
  m_characters += user.nick.size();
}

QList<RoomUser> PackedUsers::toList() const {
  QList<RoomUser> out;
  out.reserve(size());
  for (qsizetype i = 0; i < size(); ++i) out.append(at(i));
  return out;
}

bool PackedUsers::sameAs(qsizetype i, const PackedUsers &other, qsizetype j) const {
  return m_levels.at(i) == other.m_levels.at(j) && m_nicks.wire(i, 0) == other.m_nicks.wire(j, 0);
}

// There is one tab without a caption from the start; open() gives it to the first room instead of
// adding another.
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
  // A tab alone is not enough: after setOff() it is still there, but its user list is empty.
  return at && !m_tabs[*at].users.isEmpty();
}

QString RoomTabs::ListActiveRooms() const {
  QString rooms;
  for (const RoomTab &t : m_tabs)
    if (t.isRoom() && !t.users.isEmpty()) rooms += t.caption + u';';
  return rooms;
}

RoomTabs::Opened RoomTabs::open(const QString &room, bool selectIt) {
  // Position -1 means that no tab has been found yet; it keeps the loop going and afterwards
  // decides whether a tab is added.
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
    // One above the highest index in use, so open tabs never share one: with indexes 1 and 3 the
    // new tab gets 4. The number of a closed tab can come back if it was the highest.
    t.index = highestIndex() + 1;
    m_tabs.append(t);
    opened = {Opened::How::Added, count() - 1, t.index};
  }
  // Set for a tab that was already there too, which brings a room switched off by setOff() back
  // on.
  m_tabs[opened.position].state = RoomState::On;
  // The room is selected even without selectIt when no room is selected so far or when it is the
  // selected one. Otherwise it must not keep the selected picture, which belongs to one tab only.
  const RoomTab *shown = selectedTab();
  if (selectIt || !shown || !shown->isRoom() || opened.position == m_selected)
    select(opened.position);
  else if (m_tabs[opened.position].image == kSelectedTabImage)
    m_tabs[opened.position].image = kOtherTabImage;
  return opened;
}

void RoomTabs::select(int position) {
  if (position < 0 || position >= count()) return;
  m_selected = position;
  for (int i = 0; i < count(); ++i) {
    // Only the tab that had the selected picture falls back to the plain one; any other picture,
    // set through setImage(), stays until its tab is selected.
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
  // The selected room stays selected when a tab before it goes: with 2 selected, removing 0 gives
  // 1. When the selected tab itself goes, the next one takes its place, or the new last one if
  // there is none.
  const int next = m_selected > position ? m_selected - 1 : std::min(m_selected, count() - 1);
  select(next);
}

bool RoomTabs::full() const {
  // open() does not test this limit itself, so the caller has to ask first.
  return std::count_if(m_tabs.cbegin(), m_tabs.cend(), [](const RoomTab &t) { return t.isRoom(); }) >=
         kMostRooms;
}

int RoomTabs::setUsers(int position, const QStringList &names) {
  if (position < 0 || position >= count()) return 0;
  // What is left for this tab once the users of all others are taken off. Its own old list is not
  // counted, because the new one replaces it.
  qsizetype users = kMostUsers, text = kMostUserText;
  for (int i = 0; i < count(); ++i) {
    if (i == position) continue;
    users -= m_tabs[i].users.size();
    text -= m_tabs[i].users.characters();
  }
  qsizetype characters = 0;
  for (const QString &name : names) characters += name.size();
  PackedUsers kept;
  kept.reserve(std::min(names.size(), std::max<qsizetype>(users, 0)),
               std::min(characters, std::max<qsizetype>(text, 0)));
  int leftOut = 0;
  for (const QString &name : names) {
    // Empty names are skipped without counting as left out.
    if (name.isEmpty()) continue;
    // The level is read from the name as received, because the marks that tell it are gone from
    // the stripped nick.
    const RoomUser user{StripNickMarks(name), in::RoomUsers::levelOf(name)};
    // A nick too long for the text left is passed over, and a shorter one after it may still fit;
    // once the user limit is reached, all that follow are left out.
    if (kept.size() >= users || user.nick.size() > text) {
      ++leftOut;
      continue;
    }
    text -= user.nick.size();
    kept.append(user);
  }
  m_tabs[position].users = kept;
  return leftOut;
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
  // The number is the room's place in the plan, from 1, not its tab index: tabs that are no rooms
  // use up no number.
  for (const RoomTab &t : m_tabs)
    if (t.isRoom()) plan.append({t.caption, static_cast<int>(plan.size()) + 1});
  return plan;
}

namespace roomstatus {

QString RoomRefusedText(const QString &room) {
  return QStringLiteral("the room %1 was not opened: %2 rooms are open, the most at once")
      .arg(room)
      .arg(RoomTabs::kMostRooms);
}

QString UsersLeftOutText(const QString &room, int count) {
  return QStringLiteral(
             "the rooms show at most %1 users and %2 characters of their names together: %3 users of %4 "
             "were left out")
      .arg(RoomTabs::kMostUsers)
      .arg(RoomTabs::kMostUserText)
      .arg(count)
      .arg(room);
}

QString WindowCaption(int tabCount, const QString &selectedRoom) {
  // One tab gives "1 Channel: (Lobby)", three give "3 Channels: (Lobby)"; no tab takes the
  // singular form as well.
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
