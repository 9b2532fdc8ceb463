#pragma once

#include <QString>
#include <QStringList>

#include <array>

// Which menu items follow the login state, and who appears under Switch User.
namespace menus {

// The items SetOnlineMenus enables or disables, in the order it does so.
inline constexpr std::array<const char *, 7> kOnlineItems = {
    "awaymessage", "changepassword", "formatnickname", "console", "editbuddys", "editprofile", "loginoff"};

// The account names of the stored saved-account text, in stored order with
// duplicates kept, leaving out `myNick` (letter case ignored).
QStringList SwitchUserNames(const QString &stored, const QString &myNick);

// Status texts of the main window.
inline QString OnlineText(const QString &count) {
  return QStringLiteral("Online: ") + count;
}
inline QString InboxText(int count) {
  return QStringLiteral("Inbox: %1").arg(count);
}
inline QString ScoreText(const QString &score) {
  return QStringLiteral("Tavemo Score: ") + score;
}
// An empty inbox opens the compose page, anything else the inbox; the text
// decides, so a count left after a log-off still counts.
inline bool InboxOpensCompose(const QString &inboxPanel) {
  return inboxPanel == QLatin1String("Inbox: 0");
}

}  // namespace menus
