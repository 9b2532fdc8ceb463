/*
 * Turns a run's p99 latency, the machine's load and two pass flags into a verdict with its goal
 * and printable text.
 */
#include "loadverdict.h"

LoadVerdict LoadVerdict::of(double p99Ms, double load, bool allSignedOn, bool noneLost) {
  LoadVerdict v;
  // A load of 1.9 gives 30 ms and 2.0 gives 50 ms; an unknown load also shows 50.
  v.goalMs = load >= 0 && load < kQuietLoad ? kQuietGoalP99Ms : kBusyGoalP99Ms;
  if (load < 0 || load > kBusiestLoad) {
    v.outcome = Outcome::NotJudged;
    v.text = load < 0 ? QStringLiteral("goal not judged: the machine's load before the run is unknown")
                      : QStringLiteral(
                            "goal not judged: the load of %1 before the run is past the %2 the "
                            "goals are for")
                            .arg(load, 0, 'f', 1)
                            .arg(kBusiestLoad);
    return v;
  }
  // Strictly below: at a load of 1, a p99 of exactly 30 ms misses.
  const bool met = p99Ms < v.goalMs && allSignedOn && noneLost;
  v.outcome = met ? Outcome::Met : Outcome::Missed;
  v.text = met ? QStringLiteral("goal met") : QStringLiteral("goal MISSED");
  return v;
}
