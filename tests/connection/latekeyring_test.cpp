#include "connection/secretstore.h"

#include "support/heldkeyring.h"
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
