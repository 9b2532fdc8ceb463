#include "connection/linkerrors.h"

namespace linkerror {

int numberFor(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return kRefused;
    case QAbstractSocket::SocketTimeoutError:
      return kTimedOut;
    case QAbstractSocket::HostNotFoundError:
      return kHostNotFound;
    case QAbstractSocket::RemoteHostClosedError:
      return kReset;
    case QAbstractSocket::NetworkError:
      return kUnreachable;
    case QAbstractSocket::SocketAddressNotAvailableError:
    case QAbstractSocket::UnsupportedSocketOperationError:
      return kBadAddress;
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::SocketResourceError:
    case QAbstractSocket::TemporaryError:
    case QAbstractSocket::OperationError:
    default:
      return kNetworkDown;
  }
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
    case kBadAddress:
      r.box = QStringLiteral("Invalid Server/Proxy address please check...");
      r.stopCountdown = autoReconnect;
      return r;
    case kHostNotFound:
      r.box = QStringLiteral("No Server was found at this address. Please try alternative server..");
      r.stopCountdown = autoReconnect;
      return r;
    default:
      r.log = true;
      r.stopCountdown = autoReconnect;
      return r;
  }
}

}  // namespace linkerror
