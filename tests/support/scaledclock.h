#pragma once

#include "foundation/clock.h"

// The program's timers run `scale` times their length while it lives. A
// fixture names it before what it starts, so the timers armed at the start
// are scaled too.
struct ScaledClock {
  explicit ScaledClock(double scale) { Clock::setScale(scale); }
  ~ScaledClock() { Clock::setScale(1.0); }
  ScaledClock(const ScaledClock &) = delete;
  ScaledClock &operator=(const ScaledClock &) = delete;
};
