/*
 * Handles connection errors in two steps: a socket error becomes one of the client's own numbers,
 * and that number, together with the reconnect setting, selects a reaction. The reaction is only
 * data; the caller has to carry it out.
 */
#include "connection/linkerrors.h"

namespace linkerror {

int numberFor(NetSocket::Error error) {
  switch (error) {
    case NetSocket::Error::Refused:
      return kRefused;
    case NetSocket::Error::Timeout:
      return kTimedOut;
    case NetSocket::Error::HostNotFound:
      return kHostNotFound;
    case NetSocket::Error::RemoteClosed:
      return kReset;
    case NetSocket::Error::Network:
      return kUnreachable;
    case NetSocket::Error::AddressNotAvailable:
    case NetSocket::Error::Unsupported:
      return kBadAddress;
    // Other leaves the switch and shares the fallback number below.
    case NetSocket::Error::Other:
      break;
  }
  return kNetworkDown;
}

Reaction reactionFor(int number, bool autoReconnect) {
  Reaction r;
  switch (number) {
    case kRefused:
      if (autoReconnect)
        r.restartCountdown = true;
      else
        r.box = QStringLiteral("Server is Offline. Please try again later..");
      return r;
    case kTimedOut:
      if (autoReconnect)
        r.restartCountdown = true;
      else
        r.box = QStringLiteral("Server could not be reached, please try again later..");
      return r;
    case kAborted:
      if (autoReconnect)
        r.restartCountdown = true;
      else
        r.box = QStringLiteral("Connection Abort, Please try again...");
      return r;
    // Unlike the cases above, the box appears even during automatic reconnect, and the countdown
    // stops instead of starting again.
    case kBadAddress:
      r.box = QStringLiteral("Invalid Server/Proxy address please check...");
      r.stopCountdown = autoReconnect;
      return r;
    case kHostNotFound:
      r.box = QStringLiteral("No Server was found at this address. Please try alternative server..");
      r.stopCountdown = autoReconnect;
      return r;
    // kReset, kNetworkDown, kUnreachable and kDamagedStream end up here. RemoteClosed, for
    // example, becomes 10054 and is logged without a box.
    default:
      r.log = true;
      r.stopCountdown = autoReconnect;
      return r;
  }
}

}  // namespace linkerror
