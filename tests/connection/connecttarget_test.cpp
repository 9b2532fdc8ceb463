/*
 * Checks which host and port a connection is made to, and which error text comes back when the
 * settings give no usable target. Each table row builds a ConnectSettings through one of two
 * lambdas, runs ResolveConnectTarget on it and compares the four fields of the result. Where host
 * and port are both wrong, the rows expect the port's error alone.
 */
#include "connection/connecttarget.h"

#include <gtest/gtest.h>

TEST(ConnectTarget, ResolvesHostsPortsAndTheirErrors) {
  const QStringList defaults{"one.example", "two.example", "three.example", "four.example"};
  struct Case {
    const char *name;
    ConnectSettings s;
    QString host;
    quint16 port;
    bool viaProxy;
    QString error;
  };
  const QString badPort = QStringLiteral("Invalid Server Port Please Check Settings.");
  const QString badHost = QStringLiteral("Invalid Server Address Please Check Settings.");
  const QString badProxyPort = QStringLiteral("Invalid Proxy Port Please Check Settings.");
  const QString badProxyHost = QStringLiteral("Invalid Proxy Address Please Check Settings.");
  // Leaves the proxy fields empty. Placeholders match in either case and count servers from one,
  // so "{DEFAULT SERVER #3}" gives defaults[2], three.example.
  auto direct = [&](const char *host, const char *port) {
    return ConnectSettings{false, {}, {}, QString::fromUtf8(host), QString::fromUtf8(port), defaults};
  };
  // The server host "ignored" must not show up in a result, since a proxy row connects to the
  // proxy instead. Proxy ports are read more strictly: "80a" is refused, while the server port
  // "1234abc" gives 1234.
  auto proxy = [&](const char *host, const char *port) {
    return ConnectSettings{true, QString::fromUtf8(host), QString::fromUtf8(port), "ignored", "{Default Port}",
                           defaults};
  };
  const Case cases[] = {
      {"third placeholder in capitals", direct("{DEFAULT SERVER #3}", "{Default Port}"), "three.example", 5678, false, {}},
      {"host kept as typed", direct("Chat.Local", "{DEFAULT PORT}"), "Chat.Local", 5678, false, {}},
      {"port with trailing letters", direct("h", "1234abc"), "h", 1234, false, {}},
      {"port with blanks inside", direct("h", " 12 34"), "h", 1234, false, {}},
      {"fraction ties to even", direct("h", "2000.5"), "h", 2000, false, {}},
      {"letters only", direct("h", "abc"), {}, 0, false, badPort},
      {"empty port", direct("h", ""), {}, 0, false, badPort},
      {"port 0", direct("h", "0"), {}, 0, false, badPort},
      {"port too large", direct("h", "70000"), {}, 0, false, badPort},
      {"negative port", direct("h", "-5"), {}, 0, false, badPort},
      {"empty host and port 0: only the port", direct("", "0"), {}, 0, false, badPort},
      {"empty host", direct("", "5678"), {}, 0, false, badHost},
      {"proxy", proxy("proxy.lan", "8080"), "proxy.lan", 8080, true, {}},
      {"proxy both empty: only the port", proxy("", ""), {}, 0, false, badProxyPort},
      {"proxy port with a letter", proxy("p", "80a"), {}, 0, false, badProxyPort},
      {"proxy host empty", proxy("", "80"), {}, 0, false, badProxyHost},
  };
  for (const auto &c : cases) {
    const ConnectTarget t = ResolveConnectTarget(c.s);
    // A failed row must also come back with an empty host, port 0 and viaProxy false, even when a
    // proxy was asked for.
    EXPECT_EQ(t.error, c.error) << c.name;
    EXPECT_EQ(t.host, c.host) << c.name;
    EXPECT_EQ(t.port, c.port) << c.name;
    EXPECT_EQ(t.viaProxy, c.viaProxy) << c.name;
  }
}
