#include "floodguard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kLimit = 10;

// `count` lines `perSecond` a second, the first at `startMs`.
std::vector<qint64> steady(qint64 startMs, int count, double perSecond) {
  std::vector<qint64> at;
  for (int i = 0; i < count; ++i) at.push_back(startMs + std::llround(i * 1000.0 / perSecond));
  return at;
}

std::vector<qint64> operator+(std::vector<qint64> a, const std::vector<qint64> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Outcome {
  int passed = 0;  // of the lines after the first `skip`
  int told = 0;
  qint64 disconnectedAtMs = -1;
};

Outcome play(const std::vector<qint64> &at, std::size_t skip) {
  FloodGuard guard;
  Outcome o;
  for (std::size_t i = 0; i < at.size(); ++i) {
    const FloodGuard::Verdict v = guard.take(at[i], kLimit);
    if (v == FloodGuard::Verdict::Disconnect) {
      o.disconnectedAtMs = at[i];
      break;
    }
    if (v == FloodGuard::Verdict::Pass && i >= skip) ++o.passed;
    if (guard.firstDrop()) ++o.told;
  }
  return o;
}

// What the announcement promises: ten at once, then one a second, dropped
// lines taking nothing; and only a member who keeps on past the limit for
// half a minute is cut off.
TEST(FloodGuard, LetsThroughWhatItAnnouncesAndCutsOffOnlySustainedFlooding) {
  const std::vector<qint64> burst = steady(0, kLimit + 1, 1000);  // within 11 ms: one drop
  struct Case {
    const char *what;
    std::vector<qint64> at;
    std::size_t skip;  // lines not counted in `passed`
    Outcome expected;
  };
  const Case cases[] = {
      {"sixteen lines within 0.9 s", steady(0, 16, 16 / 0.9), 0, {kLimit, 1, -1}},
      {"a second after a drop, one more", burst + steady(1000, 2, 1000), 0, {kLimit + 1, 1, -1}},
      {"after a drop, 120 at 1.05 a second", burst + steady(952, 120, 1.05), burst.size(), {114, 1, -1}},
      {"after a drop, a minute at 1.25 a second", burst + steady(800, 75, 1.25), burst.size(), {60, 1, -1}},
      {"thirty short lines at four a second", steady(0, 30, 4), 0, {kLimit + 7, 1, -1}},
      {"told again after a pause", burst + steady(20000, kLimit + 1, 1000), burst.size(), {kLimit, 2, -1}},
      {"two minutes at 1.5 a second", steady(0, 180, 1.5), 0, {kLimit + 119, 1, -1}},
      // The eleventh line comes a second after the first and passes; the
      // first drop is the twelfth's.
      {"ten a second", steady(0, 1000, 10), 0, {kLimit + 1 + 30, 1, 1100 + 30000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = play(c.at, c.skip);
    EXPECT_EQ(o.passed, c.expected.passed);
    EXPECT_EQ(o.told, c.expected.told);
    EXPECT_EQ(o.disconnectedAtMs, c.expected.disconnectedAtMs);
  }
}

}  // namespace
