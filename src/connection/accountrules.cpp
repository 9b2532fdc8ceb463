/*
 * Stateless checks on typed text that answer yes or no from their arguments alone.
 */
#include "connection/accountrules.h"

namespace account {

bool PasswordChangeAcceptable(const QString &oldPassword, const QString &newPassword) {
  // QString sizes count UTF-16 units, so a character outside the basic plane counts twice.
  return !oldPassword.isEmpty() && newPassword.size() >= kPasswordMin && newPassword.size() <= kPasswordMax &&
         !newPassword.contains(QChar(kPasswordSeparator));
}

bool EmailAcceptable(const QString &email) {
  return email.size() >= kEmailMin && email.size() <= kDetailsMax;
}

bool SameNickIgnoringCase(const QString &spelling, const QString &myNick) {
  return spelling.toLower() == myNick.toLower();
}

}  // namespace account
