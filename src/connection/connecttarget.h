#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where a login connects, from the connection settings as the member typed
// them: the chat server itself, or the HTTP proxy that tunnels to it.
struct ConnectSettings {
  bool useProxy = false;
  QString proxyHost;
  QString proxyPort;
  QString serverHost;  // a host, or "{default server #1}" .. "{default server #4}"
  QString serverPort;  // a port, or "{Default Port}"
  QStringList defaultHosts;  // the four hosts the placeholders stand for
};

struct ConnectTarget {
  QString host;
  quint16 port = 0;
  bool viaProxy = false;
  QString error;  // the message box text when the settings do not make a target

  bool ok() const { return error.isEmpty(); }
};

inline constexpr quint16 kDefaultServerPort = 5678;

ConnectTarget ResolveConnectTarget(const ConnectSettings &s);

// The number at the start of a text, blanks skipped ("1234abc" is 1234, a
// text without one is 0), rounded half to even. nullopt when it is no port.
std::optional<quint16> LeadingPortNumber(const QString &text);
