/*
 * Runs the GoogleTest suite under a QApplication, offscreen unless a platform is set, with the
 * leak check last.
 */
#include "leakcheck.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int result = 0;
  {
    QApplication app(argc, argv);
    // Otherwise closing a test's last window could quit a running event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    result = RUN_ALL_TESTS();
  }
  checkLeaksNow();
  return result;
}
