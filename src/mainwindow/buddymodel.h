#pragma once

#include "connection/inbuddies.h"
#include "mainwindow/buddylist.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

// The buddy list and the live tree of the main window, as data: the whole
// list (what the editor edits and the server stores) and, per group, the
// buddies who are online or went offline a moment ago, with their presence.
// Windows show it and follow its signals; nodes are named by ids that are
// never reused.
//
// Presence reports and lists from the server make nodes that stay until the
// refresh or a log-off takes them, so the live tree holds at most
// kMostBuddies buddies, kMostGroups groups and kMostText characters of their
// names: what would pass them is left out.
class BuddyModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMostBuddies = 5000;
  static constexpr int kMostGroups = 500;
  static constexpr qsizetype kMostText = 1'000'000;

  // How a buddy node is tinted. Presence lives here, never in a colour: the
  // refresh and the theme read the tint.
  enum class Tint {
    Online,   // came online just now (a live report); settles at the refresh
    Away,     // away, or idle
    Offline,  // went offline; the refresh removes the node
    Body,     // online and settled: the theme's body text colour
    Black,    // reported not idle; the next theme application settles it
  };
  struct Buddy {
    int id = 0;
    int groupId = 0;
    QString key;   // the nick as first received
    QString text;  // the nick as last received
    int picture = buddy::Online;
    Tint tint = Tint::Body;
    QString tooltip;
  };
  struct Group {
    int id = 0;
    QString key;
    QString caption;
    bool expanded = true;
    std::vector<std::unique_ptr<Buddy>> children;
  };
  enum class Clear {
    Empty,  // the live tree loses every node; the list stays
    Reset,  // both keep only the default group, the live one as "Buddies (0)"
  };

  explicit BuddyModel(QObject *parent = nullptr);
  ~BuddyModel() override;

  // --- the whole list ---
  const BuddyList &list() const { return m_list; }
  // Edits of the list go through here; the list's watchers hear of each.
  template <typename Edit>
  auto editList(Edit edit) -> decltype(edit(std::declval<BuddyList &>())) {
    if constexpr (std::is_void_v<decltype(edit(m_list))>) {
      edit(m_list);
      Q_EMIT listChanged();
    } else {
      auto result = edit(m_list);
      Q_EMIT listChanged();
      return result;
    }
  }
  bool IsBuddy(const QString &nick) const { return m_list.isBuddy(nick); }

  // --- server messages ---
  // 2/12: the list is rebuilt and the live tree gets the groups it lacks.
  // Returns how many groups the live tree's bounds left out.
  int LoadBuddyList(const in::BuddyRoster &roster);
  // 2/13: every record in order. Returns how many new buddies the live
  // tree's bounds left out.
  int ApplyStatus(const in::BuddyStatusChanged &status);
  // False when the record would make a buddy the bounds leave out.
  bool UpdateBuddyStatus(const in::BuddyStatusChanged::Record &record, bool quiet);

  // --- the live tree ---
  void ClearBuddyList(Clear form);
  // The 8-second tick: just-online buddies settle, and one offline buddy
  // leaves its group.
  void Refresh();
  // The theme was applied: buddies reported not idle settle.
  void ApplyTheme();
  void SetGroupExpanded(int groupId, bool expanded);

  const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }
  const Group *group(int id) const { return m_groupById.value(id); }
  const Buddy *buddy(int id) const { return m_buddyById.value(id); }
  const Group *findGroup(const QString &key) const { return m_groupByKey.value(key.toLower()); }
  const Buddy *findBuddy(const QString &nick) const { return m_buddyByKey.value(nick.toLower()); }
  int buddyCount() const { return static_cast<int>(m_buddyById.size()); }

 Q_SIGNALS:
  void listChanged();
  void liveCleared();
  void groupAdded(int id);
  void groupChanged(int id);
  void buddyAdded(int id);
  void buddyChanged(int id);
  void buddyRemoved(int id);
  // A live record: the buddy came online or went offline (sound and notice).
  void presenceNotice(const QString &nick, bool online);

 private:
  // Whether the live tree can take a buddy named `nick` in the group `key`
  // (made anew when it has none).
  bool roomFor(const QString &nick, const QString &key) const;
  Group *addGroup(const QString &key);
  void setTint(Buddy &b, Tint tint);
  void removeBuddy(Group &g, size_t row);
  int total(const QString &key) const;

  BuddyList m_list;
  std::vector<std::unique_ptr<Group>> m_groups;
  QHash<QString, Group *> m_groupByKey;  // lower-case key
  QHash<QString, Buddy *> m_buddyByKey;  // lower-case key
  QHash<int, Group *> m_groupById;
  QHash<int, Buddy *> m_buddyById;
  // Ids of the buddies the refresh acts on (just online, or offline), in
  // node order: ids grow with every node made, so a tick walks only these,
  // the oldest node first, and an idle tick costs nothing.
  std::set<int> m_unsettled;
  // Buddies tinted black since the theme was last applied: each new buddy
  // applies it, and must not walk the whole tree to find them.
  QSet<int> m_black;
  qsizetype m_text = 0;  // the names of the live tree's groups and buddies
  int m_nextId = 0;
};

namespace buddy {
// Why what the server sent is not in the live tree: its bounds left out
// `count` buddies, or groups.
QString LeftOutText(int count);
QString GroupsLeftOutText(int count);
}  // namespace buddy
