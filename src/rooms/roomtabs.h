#pragma once

#include "foundation/packedtexts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// "on": joined and live. "off": cut off by a lost connection, a ping
// timeout or a removal; the lines stay, the user list is empty and the
// input line is disabled until the server confirms a join again.
enum class RoomState { On, Off };

struct RoomUser {
  QString nick;   // without rank marks
  int level = 1;  // 1 member, 2 "@", 3 "@¹", 4 "@²", 5 "@³"
  bool operator==(const RoomUser &) const = default;
};

// A room's users as the window keeps them: the nicks in one block of the
// wire's one-byte characters and a byte for each level, so thirty rooms of
// users cost about the characters of their names. Read back by value.
class PackedUsers {
 public:
  qsizetype size() const { return m_levels.size(); }
  bool isEmpty() const { return m_levels.isEmpty(); }
  RoomUser at(qsizetype i) const { return {m_nicks.text(i, 0), static_cast<unsigned char>(m_levels.at(i))}; }
  RoomUser first() const { return at(0); }
  // The characters of all the nicks.
  qsizetype characters() const { return m_characters; }
  void reserve(qsizetype users, qsizetype characters);
  void append(const RoomUser &user);
  void clear() { *this = PackedUsers(); }
  QList<RoomUser> toList() const;
  // User i of this list is user j of `other`.
  bool sameAs(qsizetype i, const PackedUsers &other, qsizetype j) const;
  bool operator==(const QList<RoomUser> &other) const { return toList() == other; }

  class const_iterator {
   public:
    const_iterator(const PackedUsers *list, qsizetype i) : m_list(list), m_i(i) {}
    RoomUser operator*() const { return m_list->at(m_i); }
    const_iterator &operator++() {
      ++m_i;
      return *this;
    }
    bool operator!=(const const_iterator &other) const { return m_i != other.m_i; }

   private:
    const PackedUsers *m_list;
    qsizetype m_i;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  PackedTexts m_nicks{1};
  QByteArray m_levels;
  qsizetype m_characters = 0;
};

// One step that brings a shown user list closer to the list the server sent
// last: `count` rows at `row` removed, or inserted there, or shown in place
// as other users (a rank changed, or one member took another's place). An
// inserted or updated row shows the user at the same position of the new
// list.
struct UserRowStep {
  enum class Kind { Remove, Insert, Update };
  Kind kind = Kind::Update;
  int row = 0;
  int count = 1;
  bool operator==(const UserRowStep &) const = default;
};

// The steps, in order, that turn the rows `shown` into `now`, each row
// counted after the steps before it. Rows are matched by nick, so a join, a
// leave or a change of rank is one step however long the list; time linear
// in the two lists. Past kMostUserRowSteps steps, every row is removed and
// the new list inserted, as each step moves the rows after it.
inline constexpr qsizetype kMostUserRowSteps = 256;
QList<UserRowStep> UserRowSteps(const PackedUsers &shown, const PackedUsers &now);

// The pictures of a room tab.
inline constexpr int kOtherTabImage = 1;
inline constexpr int kSelectedTabImage = 2;
// kUnreadTabImage (3) is in addlines.h.

struct RoomTab {
  QString caption;  // the room as the server named it first; empty on the design tab
  int index = 0;    // selects the room's view, user list and input; 0 on the design tab
  int image = kSelectedTabImage;
  RoomState state = RoomState::Off;
  PackedUsers users;

  // The design tab of a fresh window is never a room.
  bool isRoom() const { return !caption.isEmpty() && index != 0; }
};

// The tabs of the room window in strip order, each room keeping the index
// it was given: the first room of a fresh window takes over the design tab
// with index 1, every later one gets the highest index present plus 1, so
// only the highest index is given out again after its tab closes. Tabs are
// found by caption, ignoring letter case.
//
// Every join the server confirms opens a room, and every room holds the
// user list the server sent last, so the window holds at most kMostRooms
// rooms, and over all of them at most kMostUsers users and kMostUserText
// characters of their names.
class RoomTabs {
 public:
  static constexpr int kMostRooms = 30;
  static constexpr int kMostUsers = 20000;
  static constexpr qsizetype kMostUserText = 1'000'000;

  RoomTabs();

  int count() const { return static_cast<int>(m_tabs.size()); }
  // No room more can open: kMostRooms are open.
  bool full() const;
  const RoomTab &at(int position) const { return m_tabs.at(position); }
  // -1 when there is no tab.
  int selected() const { return m_selected; }
  const RoomTab *selectedTab() const;

  // The first tab whose caption equals `room` ignoring case.
  std::optional<int> find(const QString &room) const;
  std::optional<int> positionOf(int index) const;
  int highestIndex() const;
  // Joined and live: the tab is there and its user list is not empty.
  bool IsInRoom(const QString &room) const;
  // Every live room with users, each followed by ";".
  QString ListActiveRooms() const;

  struct Opened {
    enum class How { Existing, TookOverDesignTab, Added };
    How how;
    int position;
    int index;
  };
  // The server confirmed a join: the room's tab is found, or the design tab
  // taken over, or a tab added at the end. It is "on", and selected unless
  // `select` is false and another room's tab is.
  Opened open(const QString &room, bool select = true);
  // The selected tab shows picture 2; the one that was selected goes back to
  // 1 (an unread 3 stays).
  void select(int position);
  void setImage(int position, int image);
  // Removes the tab; the one to its right (or the new last one) is selected.
  void remove(int position);

  // The names as the server sends them, rank marks included; empty names
  // are skipped, and so are those past what the bounds leave to this room
  // beside the others: how many went.
  int setUsers(int position, const QStringList &names);
  void setState(int position, RoomState state);
  // Cut off: no users, "off".
  void setOff(int position);

  struct Rejoin {
    QString room;
    int seconds;  // 1 for the first room in strip order, 2 for the next...
    bool operator==(const Rejoin &) const = default;
  };
  // After a new sign-on: every room, one second apart in strip order.
  QList<Rejoin> rejoinPlan() const;

 private:
  QList<RoomTab> m_tabs;
  int m_selected = 0;
};

// The texts of the window caption and its status bar.
namespace roomstatus {
// Why a room or users the server sent are not shown.
QString RoomRefusedText(const QString &room);
QString UsersLeftOutText(const QString &room, int count);
// "1 Channel: (Lobby)", "2 Channels: (Lobby)".
QString WindowCaption(int tabCount, const QString &selectedRoom);
QString ChannelPanel(const QString &room);
QString UsersPanel(int users);
// The users of a room are not known while the connection is down.
inline const QString UsersUnknown = QStringLiteral("Users: ?");
}  // namespace roomstatus
