// The room window's pictures are drawn once and shared: a user list or a
// tab strip refilled on every join must not draw new pictures, each of which
// Qt keeps in its picture cache.

#include "rooms/windows/roompictures.h"

#include <gtest/gtest.h>

TEST(RoomPictures, EachPictureIsDrawnOnceAndTheKindsDiffer) {
  for (int level = 1; level <= 5; ++level) {
    EXPECT_EQ(roompictures::level(level).cacheKey(), roompictures::level(level).cacheKey()) << level;
    if (level > 1) {
      EXPECT_NE(roompictures::level(level).cacheKey(), roompictures::level(level - 1).cacheKey());
    }
  }
  EXPECT_EQ(roompictures::level(9).cacheKey(), roompictures::level(5).cacheKey()) << "ranks past 5 show as 5";
  EXPECT_EQ(roompictures::level(0).cacheKey(), roompictures::level(1).cacheKey());
  for (int image = 1; image <= 3; ++image) {
    EXPECT_EQ(roompictures::tab(image).cacheKey(), roompictures::tab(image).cacheKey()) << image;
    EXPECT_FALSE(roompictures::tab(image).isNull());
  }
  EXPECT_NE(roompictures::tab(2).cacheKey(), roompictures::tab(3).cacheKey());
}
