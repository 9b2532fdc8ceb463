/*
 * Supplies the user menu's item table and, for a chosen action, its caption, questions and command
 * text, then the notice lines that tell the outcome. The functions build and return values, except
 * ToggleIgnoreEntry, which changes the caller's list. For kick and the three bans, ReasonPromptFor
 * describes the input box and ReasonCommand turns its answer into a command; the suspend texts go
 * with NickCommand, which takes no reason. Nicks enter captions and commands as they are, but
 * notices escape them.
 */
#include "rooms/usermenu.h"

const QList<UserMenuItem> &UserMenuItems() {
  // Built on the first call and kept until the program ends, so callers may hold the returned
  // reference.
  static const QList<UserMenuItem> items = {
      {"viewit", "View Users &Profile..", UserAction::Profile, false},
      {"sendmsg", "&Send Private Message..", UserAction::PrivateMessage, false},
      {"addbuddy", "Add User to Buddy List..", UserAction::AddBuddy, true},
      {"mnu_gameinvite", "&Send Game Invitation..", UserAction::GameInvite, false},
      {"nicky", "View Users &Info..", UserAction::Info, true},
      {"viewrefers", "View Users &Referrals..", UserAction::Referrals, false},
      {"kick", "Kick User..", UserAction::Kick, true},
      {"suspendacc", "Suspend Account..", UserAction::Suspend, true},
      {"chanban", "Channel Ban User..", UserAction::ChanBan, false},
      {"mban", "Ban User..", UserAction::Ban, false},
      {"subnetban", "Subnet-Ban User..", UserAction::SubnetBan, false},
      {"ignoreusr", "Ignore User..", UserAction::Ignore, true},
  };
  return items;
}

ModeratorItems VisibleModeratorItems(bool canBan, bool canSuspend, bool canChanBan) {
  // The values follow the field order of ModeratorItems: suspend, chanBan, ban, subnetBan. The one
  // ban right fills the last two. All are bool, so a swapped order would still compile.
  return {canSuspend, canChanBan, canBan, canBan};
}

QString UserMenuCaption(UserAction action, const QString &nick, bool ignored) {
  // Gives captions such as "Kick [Bob]"; the word is plain Latin-1, while the nick may hold other
  // characters.
  auto bracketed = [&](const char *word) {
    return QString::fromLatin1(word) + QStringLiteral(" [") + nick + u']';
  };
  switch (action) {
    case UserAction::Kick:
      return bracketed("Kick");
    case UserAction::Suspend:
      return bracketed("Suspend");
    case UserAction::ChanBan:
      return bracketed("Channel Ban");
    case UserAction::Ban:
      return bracketed("Ban");
    case UserAction::SubnetBan:
      return bracketed("Sub-Ban");
    case UserAction::Ignore:
      return ignored ? QStringLiteral("Un-Ignore User..") : QStringLiteral("Ignore User...");
    default:
      break;
  }
  // Actions without a case above keep the caption of the table, "&" marks included, so a new item
  // needs no change here unless its caption depends on the nick.
  for (const UserMenuItem &item : UserMenuItems())
    if (item.action == action) return QString::fromLatin1(item.caption);
  return {};
}

namespace {

// A null result means the action takes no reason, and ReasonCommand relies on that. The cases are
// the same four that ReasonPromptFor answers, so a further action with a reason has to be added to
// both.
const char *reasonVerb(UserAction action) {
  switch (action) {
    case UserAction::Kick:
      return "/kick ";
    case UserAction::ChanBan:
      return "/chanban ";
    case UserAction::Ban:
      return "/ban ";
    case UserAction::SubnetBan:
      return "/subban ";
    default:
      return nullptr;
  }
}

}  // namespace

std::optional<ReasonPrompt> ReasonPromptFor(UserAction action, const QString &nick) {
  // Not blank, so a box accepted unchanged still yields a command, such as "/kick Bob:No Reason".
  const QString noReason = QStringLiteral("No Reason");
  switch (action) {
    case UserAction::Kick:
      return ReasonPrompt{QStringLiteral("Enter reason for kicking: ") + nick, QStringLiteral("Kick Reason"),
                          noReason};
    case UserAction::ChanBan:
      return ReasonPrompt{QStringLiteral("Enter reason for channel baning: ") + nick,
                          QStringLiteral("Channel Ban Reason"), noReason};
    case UserAction::Ban:
      return ReasonPrompt{QStringLiteral("Enter reason for baning: ") + nick, QStringLiteral("Ban Reason"),
                          noReason};
    case UserAction::SubnetBan:
      return ReasonPrompt{
          QStringLiteral("Enter reason for Subnet-Baning: ") + nick +
              QStringLiteral("\r\n\r\nNote: Subnet ban is only used for proxy flooding control.."),
          QStringLiteral("Ban Reason"), noReason};
    default:
      return std::nullopt;
  }
}

std::optional<QString> ReasonCommand(UserAction action, const QString &nick, const QString &answer) {
  const char *verb = reasonVerb(action);
  // Trimming serves only this test. The answer goes out as typed: " spam " for Bob gives "/kick
  // Bob: spam ".
  if (!verb || answer.trimmed().isEmpty()) return std::nullopt;
  return QString::fromLatin1(verb) + nick + u':' + answer;
}

QString NickCommand(UserAction action, const QString &nick) {
  switch (action) {
    case UserAction::Info:
      return QStringLiteral("/info ") + nick;
    case UserAction::Referrals:
      return QStringLiteral("/referal ") + nick;
    case UserAction::Suspend:
      return QStringLiteral("/suspend ") + nick;
    default:
      return {};
  }
}

QString SuspendQuestion(const QString &nick) {
  return QStringLiteral("Are you sure you would like to Suspend ") + nick + u'?';
}

QString SuspendTitle(const QString &nick) {
  return QStringLiteral("Confirm Suspend! ") + nick;
}

bool ToggleIgnoreEntry(QStringList &ignoreList, const QString &nick) {
  for (qsizetype i = 0; i < ignoreList.size(); ++i) {
    if (ignoreList[i].compare(nick, Qt::CaseInsensitive) == 0) {
      // Returning right after the removal keeps the loop from running on over shifted positions.
      // With "Ann" and "bob" listed, "BOB" takes "bob" off and gives false; a second call appends
      // "BOB" and gives true.
      ignoreList.removeAt(i);
      return false;
    }
  }
  ignoreList.append(nick);
  return true;
}

namespace usernotice {

namespace {

// The notices are "**ChanHost:" lines in the server-notice colours. Nicks
// come from the server: they are shown as text, never as markup.
RoomLineParts host(const QString &room, const QString &text, const ColorScheme &colours) {
  // The text is handed on with markup in it, so each caller escapes the names it puts in before
  // calling.
  return {room, QStringLiteral("**ChanHost:"), text, colours.color7, colours.color8, false, 2, false};
}

QString bold(const QString &nick) {
  // Only the nick is escaped; escaping the finished string would turn the bold tags into visible
  // text too.
  return QStringLiteral("<b>") + nick.toHtmlEscaped() + QStringLiteral("</b>");
}

}  // namespace

RoomLineParts BuddyAdded(const QString &room, const QString &nick, const ColorScheme &colours) {
  return host(room,
              QStringLiteral("  \u2022^v^\u2013[ ") + nick.toHtmlEscaped() +
                  QStringLiteral(" Was added to your buddylist. ]\u2013^v^\u2022"),
              colours);
}

RoomLineParts GameInvited(const QString &room, const QString &nick, const QString &table,
                          const ColorScheme &colours) {
  return host(room,
              QStringLiteral("  \u2022^v^\u2013[ You have invited user ") + nick.toHtmlEscaped() +
                  QStringLiteral(" to ") + table.toHtmlEscaped() + QStringLiteral(" ]\u2013^v^\u2022"),
              colours);
}

RoomLineParts Ignored(const QString &room, const QString &nick, const ColorScheme &colours) {
  return host(room, bold(nick) + QStringLiteral(" can no longer make contact with you.."), colours);
}

RoomLineParts Unignored(const QString &room, const QString &nick, const ColorScheme &colours) {
  return host(room, bold(nick) + QStringLiteral(" can now make contact with you.."), colours);
}

RoomLineParts IgnoreNotSaved(const QString &room, const QString &nick, bool added,
                             const ColorScheme &colours) {
  // `added` has the sense of ToggleIgnoreEntry's result: true when the nick went on the list,
  // false when it came off.
  return host(
      room,
      (added ? bold(nick) + QStringLiteral(" is ignored only until Tavemo closes")
             : bold(nick) + QStringLiteral(" can make contact with you again only until Tavemo closes")) +
          QStringLiteral(": the ignore list could not be saved.."),
      colours);
}

}  // namespace usernotice
