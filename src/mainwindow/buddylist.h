#pragma once

#include "connection/outrooms.h"
#include "mainwindow/buddyrecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The member's whole buddy list as the server last sent it and as the member
// has edited it since: groups in order, the default group "Buddies" first,
// each with its buddies in order. Groups and buddies are two key spaces, so a
// buddy may share its name with a group; within each, names are compared
// ignoring letter case and are unique (a nick is in one group only).
class BuddyList {
 public:
  struct Buddy {
    QString nick;
    quint64 made = 0;  // order of creation: the upload follows it
  };
  struct Group {
    QString key;
    bool expanded = true;
    QList<Buddy> buddies;
  };

  BuddyList() { reset(); }

  // Only the default group, expanded and empty.
  void reset();

  const QList<Group> &groups() const { return m_groups; }
  int groupIndex(const QString &key) const;
  // The number of buddies of the group, or none without such a group.
  std::optional<int> groupSize(const QString &key) const;
  bool isDefault(int group) const { return group == 0; }

  bool isBuddy(const QString &nick) const;
  // The key of the group holding the buddy, or an empty text.
  QString groupOf(const QString &nick) const;
  // The buddy's name as the list holds it.
  QString nickOf(const QString &nick) const;

  // False when the name is taken (letter case ignored) or empty.
  bool addGroup(const QString &key);
  // Appended to the group; false without the group or when the nick is
  // already a buddy (in any group).
  bool addBuddy(const QString &groupKey, const QString &nick);
  // A group with all its buddies; the default group stays.
  bool removeGroup(const QString &key);
  bool removeBuddy(const QString &nick);
  // The buddy becomes the last of the group.
  bool moveBuddy(const QString &nick, const QString &groupKey);
  // The checks of a new buddy name, before it is added.
  buddy::NameCheck checkNewBuddy(const QString &nick) const;
  // Renames that would leave two groups, or two buddies, of one name, or a
  // buddy called "Buddies", are refused; so is a rename of the default group.
  buddy::NameCheck renameGroup(const QString &key, const QString &name);
  buddy::NameCheck renameBuddy(const QString &nick, const QString &name);
  bool setExpanded(const QString &key, bool expanded);

  // Every buddy as group "." nick, in the order the buddies were made.
  QList<out::BuddyRef> upload() const;
  int buddyCount() const { return static_cast<int>(m_where.size()); }

 private:
  void indexGroupsFrom(int first);

  QList<Group> m_groups;
  // Lookups by name, so a long roster costs the same per entry whatever its
  // length; both follow every edit.
  QHash<QString, int> m_groupAt;    // folded group key -> index in m_groups
  QHash<QString, QString> m_where;  // folded nick -> the key of its group
  quint64 m_made = 0;
};
