#pragma once

#include "support/testhelpers.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Another window takes the keyboard, as a place's window does when it comes
// forward after a join: the window the member asked from closes then.
inline std::unique_ptr<QWidget> takeTheKeyboard() {
  auto taker = std::make_unique<QWidget>();
  taker->show();
  taker->activateWindow();
  EXPECT_TRUE(waitUntil([&] { return taker->isActiveWindow(); })) << "no window took the keyboard";
  return taker;
}
