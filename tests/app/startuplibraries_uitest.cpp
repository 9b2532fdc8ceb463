#include "app/startup.h"

#include "connection/secretstore.h"
#include "mainwindow/windows/chatmain.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Whether a library whose file name holds `name` is mapped into this process.
bool mapped(const char *name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

}  // namespace

// The media check, the windows and what follows the first paint load no
// media back end and no printing code: they come with the first sound and
// the first print preview.
TEST(StartupLibraries, TheWayToTheLoginWindowLoadsNoMediaBackEndNorPrinting) {
  TempHome home;
  ASSERT_FALSE(mapped("libQt6Multimedia"));
  ASSERT_FALSE(mapped("libQt6PrintSupport"));
  MemorySecretStore secrets;
  Startup startup;
  startup.setSecretStore(&secrets);
  startup.Main();
  if (startup.pendingQuestion()) GTEST_SKIP() << "no media player installed here";
  ASSERT_NE(startup.loginWindow(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return startup.mainWindow()->trayLoaded(); }));
  EXPECT_FALSE(mapped("libQt6Multimedia"));
  EXPECT_FALSE(mapped("libgstreamer"));
  EXPECT_FALSE(mapped("libQt6PrintSupport"));
}

// With no saved password to read, the keyring library is never loaded.
TEST(StartupLibraries, AHomeWithoutSavedPasswordsLoadsNoKeyringLibrary) {
  TempHome home;
  Startup startup;
  startup.setMediaProbe([] { return true; });
  startup.Main();
  ASSERT_NE(startup.loginWindow(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return startup.mainWindow()->trayLoaded(); }));
  EXPECT_FALSE(mapped("libtavemokeyring"));
  EXPECT_FALSE(mapped("libqt6keychain"));
}
