/*
 * Turns typed connection settings into a host and port, or into an error text. The proxy and
 * direct branches exclude each other, and each checks the port before the host, so two bad fields
 * give the port message. Typed ports of both kinds pass the same range check, but the direct one
 * is read leniently, from its leading number, while the proxy port must be numeric as a whole.
 */
#include "connection/connecttarget.h"

#include <cmath>

namespace {

// The longest leading decimal number of `t` (sign, digits, fraction, exponent).
double leadingNumber(const QString &t) {
  qsizetype i = 0;
  const qsizetype n = t.size();
  auto digits = [&] {
    const qsizetype from = i;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) ++i;
    return i > from;
  };
  if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
  const bool whole = digits();
  bool frac = false;
  if (i < n && t[i] == QLatin1Char('.')) {
    ++i;
    frac = digits();
  }
  if (!whole && !frac) return 0;
  // An exponent counts only with digits behind it: "80e" is cut to "80", while "8e1" is read whole
  // as 80.
  qsizetype end = i;
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    ++i;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    if (digits()) end = i;
  }
  return t.left(end).toDouble();
}

QString withoutBlanks(const QString &text) {
  QString t = text;
  t.remove(QLatin1Char(' '));
  t.remove(QLatin1Char('\t'));
  return t;
}

std::optional<quint16> asPort(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // Ties go to the even neighbour in the default rounding mode: 80.5 gives 80, and 0.5 gives 0,
  // which is refused.
  const double r = std::nearbyint(value);
  if (r < 1 || r > 65535) return std::nullopt;
  return static_cast<quint16>(r);
}

}  // namespace

std::optional<quint16> LeadingPortNumber(const QString &text) {
  return asPort(leadingNumber(withoutBlanks(text)));
}

ConnectTarget ResolveConnectTarget(const ConnectSettings &s) {
  ConnectTarget t;
  if (s.useProxy) {
    // The whole text must be a number here, not just its start.
    bool numeric = false;
    const double value = s.proxyPort.trimmed().toDouble(&numeric);
    const auto port = numeric ? asPort(value) : std::nullopt;
    if (!port) {
      t.error = QStringLiteral("Invalid Proxy Port Please Check Settings.");
    } else if (s.proxyHost.trimmed().isEmpty()) {
      t.error = QStringLiteral("Invalid Proxy Address Please Check Settings.");
    } else {
      t.host = s.proxyHost.trimmed();
      t.port = *port;
      t.viaProxy = true;
    }
    return t;
  }

  QString host = s.serverHost;
  const QString lower = host.toLower();
  for (int i = 0; i < 4; ++i) {
    if (lower == QStringLiteral("{default server #%1}").arg(i + 1)) {
      // A list too short for the number gives an empty host, which the address check below
      // refuses.
      host = s.defaultHosts.value(i);
      break;
    }
  }
  std::optional<quint16> port;
  if (s.serverPort.toLower() == QStringLiteral("{default port}")) {
    port = kDefaultServerPort;
  } else {
    port = LeadingPortNumber(s.serverPort);
  }
  if (!port) {
    t.error = QStringLiteral("Invalid Server Port Please Check Settings.");
  } else if (host.trimmed().isEmpty()) {
    t.error = QStringLiteral("Invalid Server Address Please Check Settings.");
  } else {
    t.host = host.trimmed();
    t.port = *port;
  }
  return t;
}
