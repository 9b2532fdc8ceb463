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
#include <QProcess>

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

// The program ends before the keyring's late answer. A member whose
// password the settings held (as older versions kept it) signs on; the
// program moves the password to the keyring, which holds the save past its
// deadline: the member is told the password was not kept, and the program
// then ends (its exit path, SIGTERM) while the save still waits. The
// keyring saves it after all; the next start deletes it again before it
// reads any password, so it does not sign on with a password its member was
// told is gone.
TEST(LateKeyring, ASaveTheKeyringMakesAfterTheProgramEndedIsUndoneAtTheNextStart) {
  TempHome home;
  HeldKeyring keyring;
  ASSERT_TRUE(keyring.start()) << keyring.error().toStdString();
  SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                       QStringLiteral("Alice\x02"
                                      "alice-pass\x03"));
  const QString key = SavedAccountList::secretKey(QStringLiteral("Alice"));
  // The keyring answers at once but for its saves.
  keyring.answerAllButSaves();

  QProcess first;
  first.start(QStringLiteral(CHILD_PROGRAM), {QStringLiteral("keyring-late")});
  ASSERT_TRUE(first.waitForStarted(10000));
  ASSERT_TRUE(waitUntil([&] { return first.state() == QProcess::NotRunning; }, 60000));
  const QString said = QString::fromLocal8Bit(first.readAllStandardOutput() + first.readAllStandardError());
  ASSERT_EQ(first.exitStatus(), QProcess::NormalExit) << said.toStdString();
  ASSERT_EQ(first.exitCode(), 0) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("The saved password of Alice was not kept"))) << said.toStdString();

  ASSERT_TRUE(keyring.hasSaid("held org.freedesktop.Secret.Collection.CreateItem"));
  keyring.answer();
  ASSERT_TRUE(keyring.waitSaid("stored " + key.toUtf8()));

  auto again = std::make_unique<Startup>();
  again->setMediaProbe([] { return true; });
  again->Main();
  ChatLogin *login = again->loginWindow();
  ASSERT_NE(login, nullptr);
  EXPECT_TRUE(keyring.waitSaid("deleted " + key.toUtf8()));
  ASSERT_TRUE(waitUntil([&] { return !login->accounts().passwordPending(0); },
                        KeychainSecretStore::kTimeoutMs + 5000));
  EXPECT_EQ(login->accounts().rows()[0].name, QStringLiteral("Alice"));
  EXPECT_TRUE(login->accounts().rows()[0].password.isEmpty());
  // Carried out: a later start has nothing left to undo.
  EXPECT_TRUE(waitUntil([] { return !SettingsStore::contains(QStringLiteral("Users"), QStringLiteral("KeyringUndo")); }));
}
