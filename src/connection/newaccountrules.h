#pragma once

#include "connection/savedaccounts.h"

#include <QList>
#include <QString>

class SavedAccountList;

// The rules of the add-account dialog, apart from its widgets.
namespace newaccount {

inline constexpr int kNameMin = 3;
inline constexpr int kNameMax = 12;
inline constexpr int kPasswordMax = 16;

inline const QString kAddCaption = QStringLiteral("Add Account");
inline const QString kCreateCaption = QStringLiteral("Create Account");
inline const QString kUpdateCaption = QStringLiteral("Update Account");
inline const QString kDuplicateText =
    QStringLiteral("You already have an account set up with that username.");

// Without ":", "*", "@" and ";", blanks as "_".
QString CleanName(const QString &name);
bool storeEnabled(const QString &name);

// What the dialog shows for a typed name: the first row with that name
// (ignoring case) gives its password and the update mode; none gives an
// empty password and the create mode. The placeholder row takes part.
struct Match {
  QString password;
  QString caption;
};
Match matchFor(const QList<SavedAccount> &rows, const QString &name);

enum class Stored {
  Updated,    // the row took the name's spelling and the password
  Added,      // a new row on top
  Duplicate,  // create mode, but the name is saved already
  NoRow,      // update mode, but no row has the name
};
struct Outcome {
  Stored what;
  int row = -1;
};
// The store button with the name already cleaned.
Outcome store(SavedAccountList &list, bool updateMode, const QString &name, const QString &password);

}  // namespace newaccount
