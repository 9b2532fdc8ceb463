#pragma once

#include <QString>

// What the Send action makes of the text in a conversation's input box.
enum class InputKind {
  Empty,    // only blanks: nothing happens
  Clear,    // "/clear": the view and the box are emptied, nothing is sent
  Back,     // "/back": the server is told the member is back
  Away,     // "/away..." as a server command, echoed in the member's view
  Message,  // a private message to the partner
};
InputKind inputKind(const QString &typed);

// The member's own view of a message sent: the text as plain text, except
// that bold, underline and italic tag pairs take effect, and "ip;" shows as
// an italic "IP Address". The result is still outside text for the line
// builder, which sanitises it like any other.
QString EchoText(const QString &typed);
// The echo of an "/away" command: "&#ip" shows as an italic "IP Address".
QString AwayEchoText(const QString &typed);

// The text as the wire carries it: the box's line breaks as CR LF.
QString WireText(const QString &typed);
