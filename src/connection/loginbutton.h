#pragma once

#include <QString>

// The login button's state is the login window's state: what a press does
// depends on it alone, and the caption is drawn from it.
namespace loginbutton {

enum class State {
  SignUp,     // "&Sign Up Now!!": the placeholder row (or none) is selected
  Login,      // "&Login": a saved account is selected
  Cancel,     // "Cancel": an attempt is running
  Countdown,  // "Auto Reconnect (n)": the relogin countdown is showing
};

inline const QString kLoginTip = QStringLiteral("Press to login to the Tavemo Chat Service!");
inline const QString kSignUpTip = QStringLiteral("Press to sign up!");

// The caption of a state; `countdown` is the number a countdown shows.
QString caption(State state, int countdown = 0);
// The tool tip a state sets; empty where the button keeps its tip.
QString tip(State state);

enum class Press {
  AskSignUp,      // ask whether the member already has an account
  Cancel,         // end the attempt
  Login,          // connect with the selected account
  StopCountdown,  // the member takes over from the countdown
};
Press pressFor(State state);

// ResetLoginButton: sign-up for the placeholder row, login otherwise. No row
// selected counts as the placeholder: nothing to log in with.
State resetState(const QString &selectedName, bool hasSelection = true);

// The server socket's state number as the status label shows it.
QString stateText(int state);

}  // namespace loginbutton
