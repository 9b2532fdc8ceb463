#pragma once

#include <QString>

// What a run of the load tool says about its goal. The relay goal holds
// only up to a load of kBusiestLoad on the machine before the run: past
// it, or where the load cannot be read, the run is not judged, whatever
// its figures.
struct LoadVerdict {
  static constexpr double kQuietGoalP99Ms = 30;  // below a load of kQuietLoad
  static constexpr double kBusyGoalP99Ms = 50;   // up to kBusiestLoad
  static constexpr double kQuietLoad = 2;
  static constexpr double kBusiestLoad = 8;

  enum class Outcome { Met, Missed, NotJudged };

  // `load`: the machine's load before the run, negative when unknown.
  static LoadVerdict of(double p99Ms, double load, bool allSignedOn, bool noneLost);

  Outcome outcome = Outcome::NotJudged;
  double goalMs = kBusyGoalP99Ms;  // the p99 the run is held to
  QString text;                    // what the tool prints
};
