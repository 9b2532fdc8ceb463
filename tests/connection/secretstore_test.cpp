#include "connection/secretstore.h"

#include "support/testhelpers.h"

#include <gtest/gtest.h>

// On a machine without a desktop keyring, the real store must answer "no
// password" instead of hanging or failing loudly.
TEST(KeychainSecretStore, WithoutAKeyringReadsAnswerNoPassword) {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus may hold a real keyring";
  KeychainSecretStore store;
  bool answered = false;
  std::optional<QString> got = QStringLiteral("unset");
  store.readPassword(QStringLiteral("tavemo-test|nobody"), [&](std::optional<QString> pw) {
    answered = true;
    got = pw;
  });
  ASSERT_TRUE(waitUntil([&] { return answered; }, KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_FALSE(got.has_value());

  bool stored = true, writeAnswered = false;
  store.writePassword(QStringLiteral("tavemo-test|nobody"), QStringLiteral("x"), [&](bool ok) {
    writeAnswered = true;
    stored = ok;
  });
  ASSERT_TRUE(waitUntil([&] { return writeAnswered; }, KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_FALSE(stored);
}
