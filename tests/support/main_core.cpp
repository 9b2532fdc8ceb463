/*
 * Runs the GoogleTest suite under a QCoreApplication and does the leak check after that object is
 * gone.
 */
#include "leakcheck.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int result = 0;
  {
    QCoreApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  checkLeaksNow();
  return result;
}
