#include "app/connectionparts.h"
#include "app/startup.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/settingsstore.h"
#include "support/heldkeyring.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

QLabel *keyringNote(ChatLogin *login) {
  return login->findChild<QLabel *>(QStringLiteral("LabelKeyring"));
}

}  // namespace

// The program with the desktop keyring, against a Secret Service that
// answers only after the keyring deadline. At the deadline the login window
// says there is no keyring; the program, its login window and its keyring
// store then go while the keyring's answer is still on its way; the answer
// comes, and the program started again finds the keyring.
TEST(LateKeyring, TheProgramEndsWhileTheLoginWindowWaitsForTheKeyring) {
  TempHome home;
  HeldKeyring keyring;
  ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                       QStringLiteral("Alice\x02\x03"));

  auto program = std::make_unique<Startup>();
  program->setMediaProbe([] { return true; });
  program->Main();
  ChatLogin *login = program->loginWindow();
  ASSERT_NE(login, nullptr);
  ASSERT_TRUE(keyring.waitHeld());
  ASSERT_TRUE(waitUntil([&] { return !login->accounts().passwordPending(0); },
                        KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_TRUE(login->accounts().rows()[0].password.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return keyringNote(login)->isVisible(); }));
  program.reset();

  keyring.answer();
  auto again = std::make_unique<Startup>();
  again->setMediaProbe([] { return true; });
  again->Main();
  login = again->loginWindow();
  ASSERT_NE(login, nullptr);
  SecretStore *secrets = again->net()->secrets();
  ASSERT_TRUE(waitUntil([&] { return secrets->keyring() != SecretStore::Keyring::Unknown; },
                        KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_EQ(secrets->keyring(), SecretStore::Keyring::Present);
  EXPECT_FALSE(keyringNote(login)->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !login->accounts().passwordPending(0); },
                        KeychainSecretStore::kTimeoutMs + 5000));
}
