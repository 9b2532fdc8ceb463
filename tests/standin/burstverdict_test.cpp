// What the table burst says about a goal, by the pairs' figures and the
// machine's load before and after the run.
#include "burstverdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using burstverdict::Load;
using burstverdict::Spread;

// The goal is 0.8 throughout. A verdict needs at least five pairs and a range for the median that
// does not straddle the goal; the load only adds words to it. Fifteen figures leave the fourth to
// the twelfth smallest: 0.85 to 0.99 for swingingAbove, so met, and 0.49 to 0.73 for
// swingingBelow, so missed.
TEST(BurstVerdict, AGoalIsJudgedOnceThePairsPlaceTheMedianOnOneSideOfIt) {
  // The smallest figure equals the goal, and that still counts as met.
  const std::vector<double> steady{0.80, 0.82, 0.84, 0.85, 0.83};
  const std::vector<double> low{0.70, 0.72, 0.74, 0.75, 0.73};
  // As a loaded machine gives them: three of fifteen pairs under the goal.
  const std::vector<double> swingingAbove{0.95, 0.62, 1.10, 0.88, 0.91, 0.70, 1.30, 0.85,
                                          0.93, 0.99, 0.79, 0.87, 1.05, 0.90, 0.96};
  // Three of fifteen over it.
  const std::vector<double> swingingBelow{0.45, 0.52, 0.85, 0.49, 0.56, 0.91, 0.40, 0.61,
                                          0.73, 0.50, 1.02, 0.47, 0.71, 0.55, 0.58};
  const struct {
    const char *name;
    // Load before the run, load after it, processors. The higher of the two loads is the one
    // named: {15, 17, 8} gives 17.0. A load of 6 on 8 processors or 2 on 2 goes unmentioned, and
    // -1 stands for unknown.
    Load load;
    std::vector<double> figures;
    std::string words;
  } cases[] = {
      {"quiet and steady", {3, 4, 8}, steady, "met"},
      {"quiet and steady, below the goal", {3, 4, 8}, low, "missed"},
      {"at the most quiet load", {6, 6, 8}, steady, "met"},
      {"busy before the run", {16, 5, 8}, steady, "met at a load of 16.0 on 8 processors"},
      {"busy after the run", {3, 9, 8}, low, "missed at a load of 9.0 on 8 processors"},
      {"swinging on a busy machine, mostly above",
       {15, 17, 8},
       swingingAbove,
       "met at a load of 17.0 on 8 processors"},
      {"swinging on a busy machine, mostly below",
       {15, 15, 8},
       swingingBelow,
       "missed at a load of 15.0 on 8 processors"},
      {"one pair far off, as at a load of 48", {48, 48, 8}, {2.57}, "not judged: 1 pairs (at least 5)"},
      {"the load unknown", {-1, 3, 8}, steady, "met (the machine's load unknown)"},
      {"swinging across the goal",
       {3, 4, 8},
       {0.72, 0.80, 0.82, 0.90, 1.45},
       "not judged: after 5 pairs the median lies between 0.72 and 1.45, on both sides of it"},
      {"two processors, the run's own load", {2, 2, 2}, steady, "met"},
      {"two processors, busier", {2.5, 2, 2}, steady, "met at a load of 2.5 on 2 processors"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(burstverdict::verdict(c.load, c.figures, 0.8), c.words);
  }
}

// The range comes from the sorted figures with as many dropped at each end: none of five, one of
// eight, three of fifteen. The figures are given out of order, so the sorting is tested too.
TEST(BurstVerdict, TheMediansRangeNarrowsWithThePairsAndAGoalWantsTheLeastPairs) {
  const struct {
    const char *name;
    std::vector<double> figures;
    double least, most;
  } cases[] = {
      // Below six figures only the smallest and the largest hold it.
      {"five", {5, 1, 4, 2, 3}, 1, 5},
      {"eight: the second smallest to the second largest", {8, 1, 7, 2, 6, 3, 5, 4}, 2, 7},
      {"fifteen: the fourth to the twelfth", {15, 1, 14, 2, 13, 3, 12, 4, 11, 5, 10, 6, 9, 7, 8}, 4, 12},
      {"one", {7}, 7, 7},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const burstverdict::Range r = burstverdict::medianRange(c.figures);
    EXPECT_EQ(r.least, c.least);
    EXPECT_EQ(r.most, c.most);
  }
  // Without figures the range is inside out, its least above its most, so no value lies in it.
  EXPECT_GT(burstverdict::medianRange({}).least, burstverdict::medianRange({}).most);
  // Four equal figures are one too few, however well they agree.
  EXPECT_FALSE(burstverdict::placed({0.9, 0.9, 0.9, 0.9}, 0.8));
  EXPECT_TRUE(burstverdict::placed({0.9, 0.9, 0.9, 0.9, 0.9}, 0.8));
  EXPECT_TRUE(burstverdict::placed({0.7, 0.7, 0.7, 0.7, 0.7}, 0.8));
  // With five figures nothing is dropped, so the single 0.9 stretches the range to 0.7 to 0.9,
  // across the goal.
  EXPECT_FALSE(burstverdict::placed({0.7, 0.7, 0.7, 0.7, 0.9}, 0.8));
}

TEST(BurstVerdict, ASpreadIsTheFiguresMedianAndTheirRange) {
  const Spread odd({3, 1, 2});
  EXPECT_EQ(odd.median, 2);
  EXPECT_EQ(odd.least, 1);
  EXPECT_EQ(odd.most, 3);
  EXPECT_EQ(odd.relative(), 1);
  const Spread even({4, 1, 3, 2});
  // An even count has two middle figures, here 2 and 3, and the median is their mean.
  EXPECT_EQ(even.median, 2.5);
  EXPECT_EQ(Spread({}).median, 0);
  // With no figures the median is 0, and the relative spread must come out as 0 too, not as the
  // result of a division by zero.
  EXPECT_EQ(Spread({}).relative(), 0);
}

}  // namespace
