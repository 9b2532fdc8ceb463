/*
 * Runs one table through both address functions: normal gives the single spelling of an address or
 * nullopt, while isIPv4 judges how the text itself is written.
 */
#include "foundation/netaddress.h"

#include <gtest/gtest.h>

#include <optional>

// The partner's address as the server reported it is compared with the
// address its connection came from, each in this one form.
TEST(NetAddress, AddressesComeInOneFormAndEverythingElseIsRefused) {
  const struct {
    QString text;
    std::optional<QString> normal;
    bool ipv4;
  } cases[] = {
      {QStringLiteral("10.0.0.7"), QStringLiteral("10.0.0.7"), true},
      {QStringLiteral("::ffff:10.0.0.7"), QStringLiteral("10.0.0.7"), false},
      {QStringLiteral("::FFFF:0a00:0007"), QStringLiteral("10.0.0.7"), false},
      {QStringLiteral("2001:DB8:0:0::1"), QStringLiteral("2001:db8::1"), false},
      {QStringLiteral("fe80::1%eth0"), QStringLiteral("fe80::1"), false},
      {QStringLiteral("::1"), QStringLiteral("::1"), false},
      {QString(), std::nullopt, false},
      {QStringLiteral("10.0.0"), std::nullopt, false},
      {QStringLiteral("256.0.0.1"), std::nullopt, false},
      {QStringLiteral(" 10.0.0.7"), std::nullopt, false},
      {QString::fromLatin1("10.0.0.7\0.5", 11), std::nullopt, false},
      {QStringLiteral("chat.example.net"), std::nullopt, false},
      {QStringLiteral("１0.0.0.7"), std::nullopt, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(netaddress::normal(c.text), c.normal) << c.text.toStdString();
    EXPECT_EQ(netaddress::isIPv4(c.text), c.ipv4) << c.text.toStdString();
  }
}
