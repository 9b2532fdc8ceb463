// What the table burst says about a goal, by the clients' figures and the
// machine's load before and after the run.
#include "burstverdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using burstverdict::Load;
using burstverdict::Spread;

TEST(BurstVerdict, AGoalIsJudgedOnlyWhereTheLoadLeftTheClientItsProcessorsAndTheFiguresHeldStill) {
  const std::vector<double> steady{0.80, 0.82, 0.84, 0.85, 0.83};
  const std::vector<double> low{0.70, 0.72, 0.74, 0.75, 0.73};
  const struct {
    const char *name;
    Load load;
    std::vector<double> figures;
    bool met;
    std::string words;
  } cases[] = {
      {"quiet and steady", {3, 4, 8}, steady, true, "met"},
      {"quiet and steady, below the goal", {3, 4, 8}, low, false, "missed"},
      {"at the most load judged", {6, 6, 8}, steady, true, "met"},
      {"past it before the run",
       {16, 5, 8},
       steady,
       true,
       "not judged: a load of 16.0 on 8 processors (judged up to 6)"},
      {"past it after the run",
       {3, 9, 8},
       low,
       false,
       "not judged: a load of 9.0 on 8 processors (judged up to 6)"},
      {"one pair far off, as at a load of 48",
       {48, 48, 8},
       {2.57},
       true,
       "not judged: a load of 48.0 on 8 processors (judged up to 6)"},
      {"the load unknown", {-1, 3, 8}, steady, true, "not judged: the machine's load could not be read"},
      {"quiet but swinging",
       {3, 4, 8},
       {0.72, 0.80, 0.82, 0.90, 1.45},
       true,
       "not judged: the clients' figures spread over 89% of their median (at most 25%)"},
      {"two processors, the run's own load", {2, 2, 2}, steady, true, "met"},
      {"two processors, busier",
       {2.5, 2, 2},
       steady,
       true,
       "not judged: a load of 2.5 on 2 processors (judged up to 2)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(burstverdict::verdict(c.load, Spread(c.figures), c.met), c.words);
  }
}

TEST(BurstVerdict, ASpreadIsTheFiguresMedianAndTheirRange) {
  const Spread odd({3, 1, 2});
  EXPECT_EQ(odd.median, 2);
  EXPECT_EQ(odd.least, 1);
  EXPECT_EQ(odd.most, 3);
  EXPECT_EQ(odd.relative(), 1);
  const Spread even({4, 1, 3, 2});
  EXPECT_EQ(even.median, 2.5);
  EXPECT_EQ(Spread({}).median, 0);
  EXPECT_EQ(Spread({}).relative(), 0);
}

}  // namespace
