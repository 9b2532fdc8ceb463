#include "connection/secretstore.h"

#include "foundation/settingsstore.h"
#include "support/heldkeyring.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// The store through the keyring library and QtKeychain, against a Secret
// Service that answers only after the store's deadline: the request answers
// "no password" at the deadline, the late answer reaches no caller, whether
// the store is still there or gone, and the keyring serves the next request.

namespace {

struct Case {
  const char *name;
  bool storeGoes;  // the store goes while its request waits for the keyring
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name;
}

class LateKeyringAnswer : public ::testing::TestWithParam<Case> {};

TEST_P(LateKeyringAnswer, ReachesNoCallerAndTheNextRequestIsServed) {
  TempHome home;  // where a late save's pending deletion is kept
  HeldKeyring keyring;
  ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
  auto store = std::make_unique<KeychainSecretStore>();
  int answers = 0;
  std::optional<QString> got = QStringLiteral("unset");
  store->readPassword(QStringLiteral("tavemo-test|alice"), [&](std::optional<QString> pw) {
    ++answers;
    got = pw;
  });
  ASSERT_TRUE(keyring.waitHeld());
  if (GetParam().storeGoes) {
    store.reset();
  } else {
    // The deadline, while the keyring still keeps silent.
    ASSERT_TRUE(waitUntil([&] { return answers > 0; }, KeychainSecretStore::kTimeoutMs + 5000));
    EXPECT_FALSE(got.has_value());
  }
  keyring.answer();

  // QtKeychain runs one job at a time: the probe runs once the late job has
  // taken its answer, and it finds the keyring.
  if (!store) store = std::make_unique<KeychainSecretStore>();
  std::optional<bool> present;
  QObject::connect(store.get(), &SecretStore::keyringKnown, [&](bool found) { present = found; });
  store->checkKeyring();
  ASSERT_TRUE(waitUntil([&] { return present.has_value(); }, KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_TRUE(*present);
  EXPECT_EQ(answers, GetParam().storeGoes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Askers, LateKeyringAnswer,
                         ::testing::Values(Case{"TheStoreStays", false}, Case{"TheStoreGoes", true}),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

}  // namespace

namespace {

const QString kAlice = QStringLiteral("tavemo-test|alice");

// What the store reads for `key` now.
std::optional<QString> readBack(SecretStore &store, const QString &key) {
  bool done = false;
  std::optional<QString> got;
  store.readPassword(key, [&](std::optional<QString> pw) {
    got = pw;
    done = true;
  });
  EXPECT_TRUE(waitUntil([&] { return done; }, KeychainSecretStore::kTimeoutMs + 5000));
  return got;
}

// Writes `password` for `key`; the answer lands in `stored`.
void write(SecretStore &store, const QString &key, const QString &password, std::optional<bool> &stored) {
  store.writePassword(key, password, [&stored](bool ok) { stored = ok; });
}

}  // namespace

// A caller told at the deadline that the password was not saved can rely on
// it: when the keyring saves it after all, the password is taken out again.
// A later save of the same password, answered in time, stays.
TEST(LateKeyringSave, APasswordSavedAfterItsCallerHeardItWasNotIsTakenOutAgain) {
  TempHome home;  // where a late save's pending deletion is kept
  HeldKeyring keyring;
  ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
  KeychainSecretStore store;
  std::optional<bool> stored;
  write(store, kAlice, QStringLiteral("late"), stored);
  ASSERT_TRUE(keyring.waitHeld());
  ASSERT_TRUE(waitUntil([&] { return stored.has_value(); }, KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_FALSE(*stored);

  keyring.answer();
  ASSERT_TRUE(keyring.waitSaid("stored tavemo-test|alice"));
  EXPECT_TRUE(keyring.waitSaid("deleted tavemo-test|alice"));
  EXPECT_EQ(readBack(store, kAlice), std::nullopt);
  // Done: a next start has nothing to delete.
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("Users"), QStringLiteral("KeyringUndo")));

  std::optional<bool> again;
  write(store, kAlice, QStringLiteral("in time"), again);
  ASSERT_TRUE(waitUntil([&] { return again.has_value(); }, KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_TRUE(*again);
  EXPECT_EQ(readBack(store, kAlice), QStringLiteral("in time"));
}

// The keyring answers one request at a time: a save asked for while a late
// one waits runs after it, in time, and what it saved stays.
TEST(LateKeyringSave, ASaveAskedForBehindALateOneStays) {
  TempHome home;  // where a late save's pending deletion is kept
  HeldKeyring keyring;
  ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
  KeychainSecretStore store;
  std::optional<bool> late, newer;
  write(store, kAlice, QStringLiteral("old"), late);
  ASSERT_TRUE(keyring.waitHeld());
  ASSERT_TRUE(waitUntil([&] { return late.has_value(); }, KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_FALSE(*late);

  write(store, kAlice, QStringLiteral("new"), newer);
  keyring.answer();
  ASSERT_TRUE(waitUntil([&] { return newer.has_value(); }, KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_TRUE(*newer);
  EXPECT_EQ(readBack(store, kAlice), QStringLiteral("new"));
  EXPECT_FALSE(keyring.hasSaid("deleted tavemo-test|alice"));
  // The newer save stands: a next start deletes nothing.
  EXPECT_FALSE(SettingsStore::contains(QStringLiteral("Users"), QStringLiteral("KeyringUndo")));
}
