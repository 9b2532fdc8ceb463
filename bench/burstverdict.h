#pragma once

// What the table burst says about one of its goals. A figure taken over
// pairs of clients swings with the machine's load of the moment: a goal is
// judged once the pairs place the figure's median on one side of it (the
// median's range by the pairs' order, which holds whatever the swings'
// shape), so a busy machine asks for more pairs, not for no verdict; where
// the most pairs still leave the goal within that range, the words say that
// it was not judged, and why. Header only, so that a test can hold the rule
// without the benchmark.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace burstverdict {

// Pairs a run takes at least, and at most while a goal is not placed.
constexpr int kLeastPairs = 5;
constexpr int kMostPairs = 15;
// The chance that the median lies outside its range, both sides together.
constexpr double kMissChance = 0.08;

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

// Where the median of the figures lies, short of a kMissChance: from the
// k-th smallest to the k-th largest, k as large as that chance allows (the
// figures taken as independent draws, each as likely above the median as
// below). Empty figures give an empty range (least > most).
struct Range {
  double least = 1, most = 0;
};
inline Range medianRange(std::vector<double> v) {
  const int n = static_cast<int>(v.size());
  if (n == 0) return {};
  std::sort(v.begin(), v.end());
  // P(at most j of n figures below the median), summed up term by term.
  double term = std::pow(0.5, n), below = 0;
  int k = 0;
  for (int j = 0; j < n / 2; ++j) {
    below += term;
    if (2 * below > kMissChance) break;
    k = j + 1;
    term = term * (n - j) / (j + 1);
  }
  // Fewer figures than any range needs: the whole of them.
  k = std::max(k, 1);
  return {v[k - 1], v[n - k]};
}

// The goal is placed: enough pairs, and the median's range lies wholly at
// or above it or wholly below it.
inline bool placed(const std::vector<double> &figures, double goal) {
  if (static_cast<int>(figures.size()) < kLeastPairs) return false;
  const Range r = medianRange(figures);
  return r.least >= goal || r.most < goal;
}

// The machine's load over the last minute before and after the run
// (negative where it could not be read), on `cpus` processors.
struct Load {
  double before = -1, after = -1;
  int cpus = 0;
};

// The most load under which the run had its processors to itself: it keeps
// about two busy. Past it a verdict says at what load it was reached.
inline double mostQuietLoad(int cpus) {
  return std::max(cpus - 2, 2);
}

// "met" or "missed" (with the load where it was past the quiet's) where the
// figures place the goal, else "not judged: " and the reason.
inline std::string verdict(const Load &load, const std::vector<double> &figures, double goal) {
  char words[200];
  const Range r = medianRange(figures);
  if (static_cast<int>(figures.size()) < kLeastPairs) {
    std::snprintf(words, sizeof words, "not judged: %zu pairs (at least %d)", figures.size(), kLeastPairs);
    return words;
  }
  if (!placed(figures, goal)) {
    std::snprintf(words, sizeof words,
                  "not judged: after %zu pairs the median lies between %.3g and %.3g, on both sides of it",
                  figures.size(), r.least, r.most);
    return words;
  }
  std::string said = r.least >= goal ? "met" : "missed";
  const double most = std::max(load.before, load.after);
  if (load.before < 0 || load.after < 0) {
    said += " (the machine's load unknown)";
  } else if (most > mostQuietLoad(load.cpus)) {
    std::snprintf(words, sizeof words, " at a load of %.1f on %d processors", most, load.cpus);
    said += words;
  }
  return said;
}

}  // namespace burstverdict
