#pragma once

#include <QString>

#include <optional>

// The state word of a conversation's direct link.
enum class LinkState {
  Connect,    // idle: no request, no offer, no connection
  Cancel,     // own request sent, listening; a click cancels
  Accept,     // the partner's offer waits; a click accepts
  Accepting,  // offer accepted, connecting; a click cancels
  Close,      // connected; a click closes
};

// The transfer-state word of the same slot: the link's words until the link
// is up, then the send's.
enum class TransferState {
  Connect,         // "Connect"
  Requesting,      // "Requesting.."
  Accept,          // "Accept"
  AcceptBlink,     // "*Accept*": the other half of a waiting offer's blink
  Accepting,       // "Accepting.."
  SendFile,        // "Send File": linked and idle
  Sending,         // "Sending.."
  AbortClicked,    // "Aborting.": no further chunk goes out
  AbortStopped,    // "Aborting..": waits for a quiet tick
  AbortFinishing,  // "Aborting...": being completed within one tick
};

QString linkStateWord(LinkState s);
QString transferStateWord(TransferState s);
std::optional<LinkState> linkStateFromWord(const QString &word);
std::optional<TransferState> transferStateFromWord(const QString &word);

// Which idle text the link label shows: the whole-toolbar drawing and a
// partner's cancel say "Share", a tab selection and the own link steps "Send".
enum class IdleWording { Send, Share };
