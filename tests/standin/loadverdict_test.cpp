// What the stand-in's load tool says about its goal, by the run's figures
// and the machine's load before it.
#include "loadverdict.h"

#include <gtest/gtest.h>

namespace {

using Outcome = LoadVerdict::Outcome;

// A load past 8, or an unknown one, outranks the other figures: 900 ms with lines lost is still
// not judged. Up to 8, a member turned away or a line lost misses the goal even at 12 ms.
TEST(LoadVerdict, AGoalIsMetOnlyUpToTheLoadItIsForAndNeverJudgedPastIt) {
  const struct {
    const char *name;
    double p99;
    double load;
    bool allSignedOn;
    bool noneLost;
    Outcome outcome;
    // The goal depends on the load: 30 at 0.5 but 50 at 5, so 45 passes on a busy machine while 31
    // fails on a quiet one.
    double goalMs;
    const char *text;
  } cases[] = {
      {"quiet and fast", 12, 0.5, true, true, Outcome::Met, 30, "goal met"},
      {"quiet, slower than its goal", 31, 0.5, true, true, Outcome::Missed, 30, "goal MISSED"},
      {"busy within its goal", 45, 5, true, true, Outcome::Met, 50, "goal met"},
      {"at the busiest load the goal is for", 45, 8, true, true, Outcome::Met, 50, "goal met"},
      {"a member turned away", 12, 0.5, false, true, Outcome::Missed, 30, "goal MISSED"},
      {"a line lost", 12, 5, true, false, Outcome::Missed, 50, "goal MISSED"},
      {"past the load, fast", 12, 8.1, true, true, Outcome::NotJudged, 50,
       "goal not judged: the load of 8.1 before the run is past the 8 the goals are for"},
      {"past the load, slow and lossy", 900, 25, false, false, Outcome::NotJudged, 50,
       "goal not judged: the load of 25.0 before the run is past the 8 the goals are for"},
      {"the load unknown", 12, -1, true, true, Outcome::NotJudged, 50,
       "goal not judged: the machine's load before the run is unknown"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const LoadVerdict v = LoadVerdict::of(c.p99, c.load, c.allSignedOn, c.noneLost);
    EXPECT_EQ(v.outcome, c.outcome);
    EXPECT_EQ(v.goalMs, c.goalMs);
    EXPECT_EQ(v.text.toStdString(), c.text);
    // The search is case-sensitive, so "goal MISSED" passes it; a lower-case "met" in the text of
    // a missed or unjudged run would read like success.
    if (c.outcome != Outcome::Met) {
      EXPECT_FALSE(v.text.contains(QLatin1String("met")));
    }
  }
}

}  // namespace
