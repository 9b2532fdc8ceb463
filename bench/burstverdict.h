#pragma once

// What the table burst says about one of its goals. A figure over several
// clients swings with the machine's load of the moment: a goal is judged
// only where the load left the client its processors and the clients'
// figures held still; otherwise the words say that it was not judged, and
// why. Header only, so that a test can hold the rule without the benchmark.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace burstverdict {

// The most the clients' figures may spread (largest less smallest) as a
// share of their median.
constexpr double kMostSpread = 0.25;

// The most load a judged run may see: the run itself keeps about two
// processors busy, and past that the others' work takes the client's.
inline double mostLoad(int cpus) {
  return std::max(cpus - 2, 2);
}

// One figure over the clients: its median, its smallest and largest.
struct Spread {
  double median = 0, least = 0, most = 0;
  explicit Spread(std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    median = (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    least = v.front();
    most = v.back();
  }
  double relative() const { return median > 0 ? (most - least) / median : 0; }
};

// The machine's load over the last minute before and after the run
// (negative where it could not be read), on `cpus` processors.
struct Load {
  double before = -1, after = -1;
  int cpus = 0;
};

// Why `figure` cannot be judged, or empty where it can.
inline std::string unjudged(const Load &load, const Spread &figure) {
  char why[160];
  if (load.before < 0 || load.after < 0) return "the machine's load could not be read";
  const double most = std::max(load.before, load.after);
  if (most > mostLoad(load.cpus)) {
    std::snprintf(why, sizeof why, "a load of %.1f on %d processors (judged up to %.0f)", most, load.cpus,
                  mostLoad(load.cpus));
    return why;
  }
  if (figure.relative() > kMostSpread) {
    std::snprintf(why, sizeof why, "the clients' figures spread over %.0f%% of their median (at most %.0f%%)",
                  100 * figure.relative(), 100 * kMostSpread);
    return why;
  }
  return {};
}

// "met" or "missed" where the goal can be judged, else "not judged: " and
// the reason.
inline std::string verdict(const Load &load, const Spread &figure, bool met) {
  const std::string why = unjudged(load, figure);
  return why.empty() ? std::string(met ? "met" : "missed") : "not judged: " + why;
}

}  // namespace burstverdict
