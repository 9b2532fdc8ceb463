#pragma once

#include "foundation/colorscheme.h"
#include "rooms/roomlines.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The member menu of a room's user list: what each item does, its caption
// when it pops up, and the server commands the moderation items send. The
// server decides every moderation; the account rights only show or hide
// items.
enum class UserAction {
  Profile,
  PrivateMessage,
  AddBuddy,
  GameInvite,
  Info,
  Referrals,
  Kick,
  Suspend,
  ChanBan,
  Ban,
  SubnetBan,
  Ignore,
};

struct UserMenuItem {
  const char *name;     // the item's object name
  const char *caption;  // the caption of the design
  UserAction action;
  bool separatorBefore;
};
// The items in menu order.
const QList<UserMenuItem> &UserMenuItems();

// Which moderation items a member sees after joining a room; kick always.
struct ModeratorItems {
  bool suspend = false;
  bool chanBan = false;
  bool ban = false;
  bool subnetBan = false;
};
ModeratorItems VisibleModeratorItems(bool canBan, bool canSuspend, bool canChanBan);

// The caption an item gets when the menu pops up for `nick`; `ignored`:
// the nick is on the ignore list.
QString UserMenuCaption(UserAction action, const QString &nick, bool ignored);

// The input box of kick, channel ban, ban and subnet ban.
struct ReasonPrompt {
  QString prompt;
  QString title;
  QString defaultAnswer;
};
std::optional<ReasonPrompt> ReasonPromptFor(UserAction action, const QString &nick);
// The command the answer makes ("/kick nick:reason", blanks kept); none
// when the answer is blank.
std::optional<QString> ReasonCommand(UserAction action, const QString &nick, const QString &answer);
// "/info nick", "/referal nick", "/suspend nick"; empty for other items.
QString NickCommand(UserAction action, const QString &nick);

QString SuspendQuestion(const QString &nick);
QString SuspendTitle(const QString &nick);

// Puts `nick` on the ignore list (at the end, letter case kept) or takes
// the first entry equal to it ignoring case off. True when it was added.
bool ToggleIgnoreEntry(QStringList &ignoreList, const QString &nick);

// The notices the user menu prints into the current room.
namespace usernotice {
RoomLineParts BuddyAdded(const QString &room, const QString &nick, const ColorScheme &colours);
RoomLineParts GameInvited(const QString &room, const QString &nick, const QString &table,
                          const ColorScheme &colours);
RoomLineParts Ignored(const QString &room, const QString &nick, const ColorScheme &colours);
RoomLineParts Unignored(const QString &room, const QString &nick, const ColorScheme &colours);
// The list changed for this run but "ignore.dat" could not be written.
RoomLineParts IgnoreNotSaved(const QString &room, const QString &nick, bool added,
                             const ColorScheme &colours);
}  // namespace usernotice
