/*
 * Cleans and checks a typed account name, looks it up among the saved rows and stores it. The
 * caller passes the mode to store, which searches the list again itself.
 */
#include "connection/newaccountrules.h"

namespace newaccount {

QString CleanName(const QString &name) {
  QString out = name;
  out.remove(QLatin1Char(':'));
  out.remove(QLatin1Char('*'));
  out.remove(QLatin1Char('@'));
  out.remove(QLatin1Char(';'));
  // "My Name:*" ends as "My_Name".
  out.replace(QLatin1Char(' '), QLatin1Char('_'));
  return out;
}

bool storeEnabled(const QString &name) {
  // Both ends count: 3 and 12 characters pass, 2 and 13 do not.
  return name.size() >= kNameMin && name.size() <= kNameMax;
}

Match matchFor(const QList<SavedAccount> &rows, const QString &name) {
  const QString wanted = name.toLower();
  for (const auto &row : rows) {
    if (row.name.toLower() == wanted) return {row.password, kUpdateCaption};
  }
  return {QString(), kCreateCaption};
}

Outcome store(SavedAccountList &list, bool updateMode, const QString &name, const QString &password) {
  const int at = list.find(name);
  if (updateMode) {
    // The list is left untouched.
    if (at < 0) return {Stored::NoRow};
    list.update(at, name, password);
    return {Stored::Updated, at};
  }
  if (at >= 0) return {Stored::Duplicate, at};
  list.insertTop(name, password);
  return {Stored::Added, 0};
}

}  // namespace newaccount
