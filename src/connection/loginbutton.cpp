#include "connection/loginbutton.h"

#include "connection/savedaccounts.h"

namespace loginbutton {

QString countdownCaption(int n) {
  return QStringLiteral("Auto Reconnect (%1)").arg(n);
}

Press pressFor(const QString &caption) {
  if (caption == kSignUp) return Press::AskSignUp;
  if (caption == kCancel) return Press::Cancel;
  if (caption == kLogin) return Press::Login;
  return Press::StopCountdown;
}

Face resetFace(const QString &selectedName, bool hasSelection) {
  if (!hasSelection || savedaccounts::isPlaceholder(selectedName)) return {kSignUp, kSignUpTip};
  return {kLogin, kLoginTip};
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
      return QString();
  }
}

}  // namespace loginbutton
