#pragma once

#include <QString>

// The checks of the three account dialogs: password change, account
// details and nick letter case.
namespace account {

inline constexpr int kPasswordMin = 5;
inline constexpr int kPasswordMax = 16;
inline constexpr int kDetailsMax = 45;
inline constexpr int kEmailMin = 5;
inline constexpr int kNickMax = 16;

// The old and the new password may go out: the old one is given, the new
// one has 5 to 16 characters and no ";" (the message joins them with ";").
bool PasswordChangeAcceptable(const QString &oldPassword, const QString &newPassword);
// A new password's character that the input refuses.
inline constexpr char16_t kPasswordSeparator = u';';

// "Change" of the account details: an e-mail address of 5 to 45 characters.
bool EmailAcceptable(const QString &email);

// The new spelling differs from the own nick in letter case only.
bool SameNickIgnoringCase(const QString &spelling, const QString &myNick);

}  // namespace account
