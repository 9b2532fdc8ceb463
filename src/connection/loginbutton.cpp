/*
 * Maps the login button's state to its caption, tool tip and press action, and picks the state to
 * return to from the selected account. The functions keep no state of their own, so the caller
 * must hold the current one and pass it in.
 */
#include "connection/loginbutton.h"

#include "connection/savedaccounts.h"

namespace loginbutton {

QString caption(State state, int countdown) {
  switch (state) {
    case State::SignUp:
      return QStringLiteral("&Sign Up Now!!");
    case State::Login:
      return QStringLiteral("&Login");
    case State::Cancel:
      return QStringLiteral("Cancel");
    case State::Countdown:
      // The only caption that uses the number: 10 gives "Auto Reconnect (10)".
      return QStringLiteral("Auto Reconnect (%1)").arg(countdown);
  }
  return {};
}

QString tip(State state) {
  switch (state) {
    case State::SignUp:
      return kSignUpTip;
    case State::Login:
      return kLoginTip;
    // Cancel and Countdown give an empty text, which means the present tip stays and is not to be
    // cleared.
    default:
      return {};
  }
}

Press pressFor(State state) {
  switch (state) {
    case State::SignUp:
      return Press::AskSignUp;
    case State::Cancel:
      return Press::Cancel;
    case State::Login:
      return Press::Login;
    case State::Countdown:
      break;
  }
  return Press::StopCountdown;
}

State resetState(const QString &selectedName, bool hasSelection) {
  // Without a selection the name is not looked at, so it may be empty then.
  if (!hasSelection || savedaccounts::isPlaceholder(selectedName)) return State::SignUp;
  return State::Login;
}

QString stateText(int state) {
  switch (state) {
    case 0:
      return QStringLiteral("Connection Closed");
    case 1:
      return QStringLiteral("Connection in Use");
    case 2:
      return QStringLiteral("Listening");
    case 3:
      return QStringLiteral("Connection Pending");
    case 4:
      return QStringLiteral("Resolving..");
    case 5:
      return QStringLiteral("Host Resolved");
    case 6:
      return QStringLiteral("Connecting..");
    case 7:
      return QStringLiteral("Connected!");
    case 8:
      return QStringLiteral("Server Closed");
    case 9:
      return QStringLiteral("Error!");
    default:
      // Numbers outside 0 to 9 give a null string.
      return QString();
  }
}

}  // namespace loginbutton
