#pragma once

#include "foundation/netlibrary.h"

#include <QString>

// The error numbers the client reacts to, whatever the platform's socket
// reports, and what the client does about each.
namespace linkerror {

inline constexpr int kRefused = 10061;
inline constexpr int kTimedOut = 10060;
inline constexpr int kAborted = 10053;
inline constexpr int kReset = 10054;
inline constexpr int kBadAddress = 87;
inline constexpr int kHostNotFound = 11001;
inline constexpr int kNetworkDown = 10050;
inline constexpr int kUnreachable = 10065;
// The stream from the server broke the frame rules; not a socket error, but
// it ends the connection the same way.
inline constexpr int kDamagedStream = 10071;

int numberFor(NetSocket::Error error);

// What the error handler does with one number.
struct Reaction {
  QString box;                    // message box text; empty: none
  bool log = false;               // an error-log entry instead of a box
  bool restartCountdown = false;  // automatic reconnect: start the countdown again
  bool stopCountdown = false;     // automatic reconnect: stop it
};

// `autoReconnect`: ReconnectWanted and AutoReconnectFlag are both set.
Reaction reactionFor(int number, bool autoReconnect);

}  // namespace linkerror
