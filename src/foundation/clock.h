#pragma once

#include <QDateTime>

#include <functional>

// Every timer length and every "now" of the program goes through here, so
// tests can run minutes of watchdog in milliseconds and fix the date.
namespace Clock {

// A length in milliseconds as the timer should run it (scaled, at least 1).
int interval(int ms);
// 1 is real time; 0.001 runs a minute in 60 ms. TAVEMO_TIME_SCALE sets it at start.
void setScale(double scale);
double scale();

QDateTime now();
// Tests fix the time; an empty function restores the real clock.
void setNowSource(std::function<QDateTime()> source);

}  // namespace Clock
