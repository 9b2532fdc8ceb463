/*
 * Reads the saved accounts and leaves out the current member, comparing both names in lower case.
 */
#include "mainwindow/menumodel.h"

#include "connection/savedaccounts.h"

namespace menus {

QStringList SwitchUserNames(const QString &stored, const QString &myNick) {
  QStringList names;
  const QString me = myNick.toLower();
  for (const SavedAccount &account : savedaccounts::decode(stored))
    if (account.name.toLower() != me) names << account.name;
  return names;
}

}  // namespace menus
