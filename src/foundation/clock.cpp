/*
 * Scales timer lengths by one process-wide factor and takes the current time from a replaceable
 * function, falling back to the system clock.
 */
#include "foundation/clock.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace Clock {
namespace {

double initialScale() {
  bool ok = false;
  const double s = qEnvironmentVariable("TAVEMO_TIME_SCALE").toDouble(&ok);
  return ok && s > 0 ? s : 1.0;
}

double g_scale = initialScale();
std::function<QDateTime()> g_now;

}  // namespace

int interval(int ms) {
  // At scale 0.001 a 200 ms timer rounds to 0 and is lifted to 1 ms.
  return std::max(1, static_cast<int>(std::lround(ms * g_scale)));
}

void setScale(double scale) { g_scale = scale > 0 ? scale : 1.0; }
double scale() { return g_scale; }

QDateTime now() { return g_now ? g_now() : QDateTime::currentDateTime(); }
void setNowSource(std::function<QDateTime()> source) { g_now = std::move(source); }

}  // namespace Clock
