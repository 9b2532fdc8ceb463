#pragma once

#include <QString>

// The text forms of the buddy list: entries, captions, presence pictures,
// tooltip texts, and the cleaning of names the member types.
namespace buddy {

// The default group: buddies whose entry has no group part.
inline QString defaultGroup() {
  return QStringLiteral("Buddies");
}

// One buddy of the list: group "." nick.
struct BuddyEntry {
  QString group;
  QString nick;

  // Split at the first "." only (the nick may hold more); without a "." the
  // group is empty.
  static BuddyEntry split(const QString &name);
  QString text() const { return group + QLatin1Char('.') + nick; }
};

// Presence pictures of the main tree, 1 to 5.
enum Picture { Online = 1, OnlineInRoom = 2, Away = 3, AwayInRoom = 4, Offline = 5 };
int PresenceImage(bool away, bool inRoom);

// The tooltip of a buddy node, lines broken with CR and CR LF as the tooltip
// window shows them. `awayText` is already wrapped; the version is cut to a
// length a tooltip can show.
QString BuddyTooltipText(const QString &nick, bool away, bool inRoom, bool idle, const QString &version,
                         const QString &awayText);
inline constexpr int kMaxVersion = 64;

// "Friends(0/3)", as a loaded list first names a group.
QString LoadedCaption(const QString &group, int total);
// "Friends (2/3)", as presence and the refresh count a group.
QString GroupCaption(const QString &group, int shown, int total);

// A buddy name typed by the member: no ";", ":", "." or control characters,
// and every space made "_".
QString CleanBuddyName(const QString &typed);
// A group name typed by the member: no ";", ":", "." or control characters,
// and no spaces at either end (inner spaces stay).
QString CleanGroupName(const QString &typed);

// A label the member edited in place, buddy or group: only ";", ":", "." and
// control characters go; spaces stay where they are typed. Empty when
// nothing but spaces remains, which refuses the edit.
QString CleanRenamedName(const QString &typed);

// What a name for a new or renamed buddy meets.
enum class NameCheck { Ok, Empty, Reserved, Duplicate };

// The boxes that refuse a name: text and title.
QString InvalidBuddyText();
QString InvalidBuddyTitle();
QString DuplicateBuddyText(const QString &nick);
QString DuplicateBuddyTitle();
QString DuplicateFolderText(const QString &group);
QString DuplicateFolderTitle();

}  // namespace buddy
