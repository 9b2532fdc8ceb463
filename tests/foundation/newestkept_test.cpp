/*
 * Checks the bookkeeping for a bounded list, which is fed lengths and not the entries: add returns
 * an id, and trim returns the ids that have to go.
 */
#include "foundation/newestkept.h"

#include <gtest/gtest.h>

// Entries come with their lengths; after each, what goes is the oldest,
// until both bounds hold again.
TEST(NewestKept, TheOldestGoFirstUntilBothBoundsHold) {
  const struct {
    const char *what;
    QList<qsizetype> texts;
    QList<quint64> going;  // after the last entry
    qsizetype count;
    qsizetype text;
  } cases[] = {
      {"within both bounds", {10, 10, 10}, {}, 3, 30},
      {"one entry too many", {10, 10, 10, 10, 10}, {1}, 4, 40},
      {"too many characters", {60, 30, 20}, {1}, 2, 50},
      {"a long newcomer pushes several out", {10, 10, 10, 95}, {1, 2, 3}, 1, 95},
      {"an entry longer than the bound alone goes too", {10, 10, 101}, {1, 2, 3}, 0, 0},
  };
  for (const auto &c : cases) {
    // At most 4 entries and 100 characters. The newcomer of 95 brings the sum to 125; dropping the
    // three tens gives 115, 105 and then 95, where it stops.
    NewestKept kept(4, 100);
    QList<quint64> going;
    for (qsizetype text : c.texts) {
      kept.add(text);
      // Overwritten each round, so only what the last trim gave is compared.
      going = kept.trim();
    }
    EXPECT_EQ(going, c.going) << c.what;
    EXPECT_EQ(kept.count(), c.count) << c.what;
    EXPECT_EQ(kept.text(), c.text) << c.what;
  }
}

TEST(NewestKept, IdsGrowAndAreNeverGivenOutAgain) {
  NewestKept kept(2, 100);
  EXPECT_EQ(kept.add(1), 1u);
  EXPECT_EQ(kept.add(1), 2u);
  EXPECT_EQ(kept.add(1), 3u);
  EXPECT_EQ(kept.trim(), QList<quint64>{1});
  kept.clear();
  EXPECT_EQ(kept.count(), 0);
  EXPECT_EQ(kept.text(), 0);
  // clear resets count and length but not the ids, so an id from before cannot name a newer entry.
  EXPECT_EQ(kept.add(1), 4u);
  EXPECT_TRUE(kept.trim().isEmpty());
}
