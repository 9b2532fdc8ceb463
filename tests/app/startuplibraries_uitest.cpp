#include "app/startup.h"

#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/maintray.h"
#include "support/pluginfolder.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

// The media check, the windows and what follows the first paint load no
// media back end, no printing code and no network library: they come with
// the first sound, the first print preview and the first connection.
TEST(StartupLibraries, TheWayToTheLoginWindowLoadsNoMediaBackEndNorPrintingNorNetwork) {
  TempHome home;
  ASSERT_FALSE(libraryMapped("libQt6Multimedia"));
  ASSERT_FALSE(libraryMapped("libQt6PrintSupport"));
  ASSERT_FALSE(libraryMapped("libtavemonet"));
  MemorySecretStore secrets;
  Startup startup;
  startup.setSecretStore(&secrets);
  startup.Main();
  if (startup.pendingQuestion()) GTEST_SKIP() << "no media player installed here";
  ASSERT_NE(startup.loginWindow(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return startup.windows()->tray()->trayLoaded(); }));
  EXPECT_FALSE(libraryMapped("libQt6Multimedia"));
  EXPECT_FALSE(libraryMapped("libgstreamer"));
  EXPECT_FALSE(libraryMapped("libQt6PrintSupport"));
  EXPECT_FALSE(libraryMapped("libtavemonet"));
}

// With no saved password to read, the keyring library is never loaded.
TEST(StartupLibraries, AHomeWithoutSavedPasswordsLoadsNoKeyringLibrary) {
  TempHome home;
  Startup startup;
  startup.setMediaProbe([] { return true; });
  startup.Main();
  ASSERT_NE(startup.loginWindow(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return startup.windows()->tray()->trayLoaded(); }));
  EXPECT_FALSE(libraryMapped("libtavemokeyring"));
  EXPECT_FALSE(libraryMapped("libqt6keychain"));
}
