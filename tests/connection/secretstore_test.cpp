/*
 * Checks that the real keyring store still answers when no keyring can be reached: a read gives no
 * value and a write reports false. Each result variable starts out as the opposite of what is
 * expected, so a callback that never set it could not pass. The callbacks write to local
 * variables, so the tests wait for the answers before going on.
 */
#include "connection/secretstore.h"

#include "support/pluginfolder.h"
#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// On a machine without a desktop keyring, the real store must answer "no
// password" instead of hanging or failing loudly.
TEST(KeychainSecretStore, WithoutAKeyringReadsAnswerNoPassword) {
  // The test also writes an entry, which would land in the user's own keyring if one were running.
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "a session bus may hold a real keyring";
  KeychainSecretStore store;
  bool answered = false;
  std::optional<QString> got = QStringLiteral("unset");
  store.readPassword(QStringLiteral("tavemo-test|nobody"), [&](std::optional<QString> pw) {
    answered = true;
    got = pw;
  });
  // The wait outlasts the store's own time limit by five seconds, so an answer given only when
  // that limit runs out still counts.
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

// Without its library the keyring counts as absent: every request still
// answers, and the reason is kept.
TEST(KeychainSecretStore, WithoutItsLibraryEveryRequestAnswersAsAbsent) {
  // A library that exists but is a different one; without it the second case would have nothing to
  // copy.
  const QString impostor = QCoreApplication::applicationDirPath() + QStringLiteral("/libnotibar.so");
  ASSERT_TRUE(QFile::exists(impostor));
  struct Case {
    const char *name;
    bool placeImpostor;
    const char *error;
  };
  const Case cases[] = {{"no library", false, "was not found"},
                        {"another library", true, "is not the keyring library"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (c.placeImpostor) {
      // Under this name the file is found, so the refusal has to come from what it contains; the
      // expected error therefore differs from the "was not found" of the empty folder.
      ASSERT_TRUE(QFile::copy(impostor, folder.filePath(QStringLiteral("libtavemokeyring.so"))));
    }
    const PluginFolder plugins(folder.path());
    KeychainSecretStore store;
    int answers = 0;
    std::optional<QString> read = QStringLiteral("unset");
    bool stored = true;
    store.readPassword(QStringLiteral("tavemo-test|nobody"), [&](std::optional<QString> pw) {
      ++answers;
      read = pw;
    });
    store.writePassword(QStringLiteral("tavemo-test|nobody"), QStringLiteral("x"), [&](bool ok) {
      ++answers;
      stored = ok;
    });
    store.deletePassword(QStringLiteral("tavemo-test|nobody"));
    // The delete is given no callback, so two answers are expected from three requests.
    ASSERT_TRUE(waitUntil([&] { return answers == 2; }, 2000));
    EXPECT_FALSE(read.has_value());
    EXPECT_FALSE(stored);
    EXPECT_TRUE(store.libraryError().contains(QLatin1String(c.error))) << store.libraryError().toStdString();
  }
}
