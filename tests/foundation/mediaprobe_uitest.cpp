#include "foundation/mediaprobe.h"

#include <QMediaPlayer>

#include <gtest/gtest.h>

// The answer read from the installed files is the one a real player gives.
TEST(MediaProbe, AgreesWithARealPlayer) {
  const bool present = MediaPlayerInstalled();
  QMediaPlayer player;
  EXPECT_EQ(present, player.isAvailable());
}
