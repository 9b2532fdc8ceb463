// The program on a data folder whose disk refuses its writes: started with
// a saved account and ended by SIGTERM, it leaves every file it had as it
// was, tells the member once per file in the error log, and the next start
// still knows the account.

#include "app/startup.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/listfiles.h"
#include "foundation/settingsstore.h"
#include "support/failingwrites.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QMap>

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <memory>

namespace {

const QString kAlice = QStringLiteral("Alice");

// The program as it starts, Alice's password in an in-memory keyring.
struct Program {
  MemorySecretStore secrets;
  Startup startup;
  bool ended = false;

  Program() {
    secrets.secrets.insert(SavedAccountList::secretKey(kAlice), QStringLiteral("alice-pass"));
    startup.setMediaProbe([] { return true; });
    startup.setSecretStore(&secrets);
    QObject::connect(&startup, &Startup::ended, [this] { ended = true; });
    startup.Main();
  }
  // The login window is up and has asked the keyring: start-up is over.
  bool up() {
    return waitUntil([this] {
      ChatLogin *login = startup.loginWindow();
      const int row = login ? login->accounts().find(kAlice) : -1;
      return row >= 0 && !login->accounts().passwordPending(row);
    });
  }
  // Ends the program as the desktop does.
  bool terminate() {
    ::kill(::getpid(), SIGTERM);
    return waitUntil([this] { return ended; });
  }
};

}  // namespace

TEST(FullDisk, ARunOnADiskThatRefusesItsWritesCostsNoFileAndNotTheSavedAccount) {
  TempHome home;
  ASSERT_TRUE(SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                                   kAlice + QStringLiteral("\x02\x03")));
  // Away texts that outgrow the room of a disk that fills during the write.
  QStringList away;
  for (int i = 0; i < 100; ++i)
    away << QStringLiteral("Away %1").arg(i) + QChar(1) + QStringLiteral("Back soon.");
  ASSERT_TRUE(ListFiles::writeFile(home.path(QStringLiteral("away.dat")), away, nullptr));
  {
    // A run on a disk with room makes the folder as the program keeps it.
    Program first;
    ASSERT_TRUE(first.up());
    ASSERT_TRUE(first.terminate());
  }
  const DiskRefusal fills = {"the disk fills during the write",
                             [] { return std::make_shared<FileSizeLimit>(1024); }};
  for (const DiskRefusal &refusal : diskRefusals() + QList<DiskRefusal>{fills}) {
    SCOPED_TRACE(refusal.name);
    const QMap<QString, QByteArray> before = filesUnder({home.path()});
    for (const char *name : {"settings.ini", "away.dat"})
      ASSERT_GT(before.value(home.path(QLatin1String(name))).size(), 1024) << name;
    QString log;
    {
      const auto refused = refusal.arm();
      Program run;
      ASSERT_TRUE(run.up());
      ASSERT_TRUE(run.terminate());
      log = run.startup.errorLog().text();
    }
    EXPECT_EQ(filesChanged(before, filesUnder({home.path()})), QStringList());
    EXPECT_EQ(log.count(QStringLiteral("The settings could not be saved")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Could not write away.dat")), 1) << log.toStdString();

    Program next;
    ASSERT_TRUE(next.up()) << "the next start does not know the saved account";
  }
}
