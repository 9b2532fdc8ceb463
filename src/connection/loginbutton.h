#pragma once

#include <QString>

// The login button's caption is the login window's state: what a press does
// depends on it alone.
namespace loginbutton {

inline const QString kLogin = QStringLiteral("&Login");
inline const QString kSignUp = QStringLiteral("&Sign Up Now!!");
inline const QString kCancel = QStringLiteral("Cancel");
inline const QString kLoginTip = QStringLiteral("Press to login to the Tavemo Chat Service!");
inline const QString kSignUpTip = QStringLiteral("Press to sign up!");

// "Auto Reconnect (5)" .. "Auto Reconnect (1)".
QString countdownCaption(int n);

enum class Press {
  AskSignUp,      // "&Sign Up Now!!": ask whether the member already has an account
  Cancel,         // "Cancel": end the attempt
  Login,          // "&Login": connect with the selected account
  StopCountdown,  // anything else: a countdown is showing
};
Press pressFor(const QString &caption);

struct Face {
  QString caption;
  QString tip;
};
// ResetLoginButton: sign-up for the placeholder row, login otherwise. No row
// selected counts as the placeholder: nothing to log in with.
Face resetFace(const QString &selectedName, bool hasSelection = true);

// The server socket's state number as the status label shows it.
QString stateText(int state);

}  // namespace loginbutton
