/*
 * Counts down with a repeating timer: start() announces the first number at once, each timeout
 * lowers it, and the timeout after 1 ends the count.
 */
#include "connection/reconnectcountdown.h"

#include "foundation/clock.h"

ReconnectCountdown::ReconnectCountdown(QObject *parent) : QObject(parent) {
  connect(&m_step, &QTimer::timeout, this, &ReconnectCountdown::next);
}

void ReconnectCountdown::start() {
  if (running()) return;
  m_n = kFirst;
  m_step.start(Clock::interval(kStepMs));
  Q_EMIT step(m_n);
}

void ReconnectCountdown::stop() {
  m_step.stop();
  m_n = 0;
}

void ReconnectCountdown::next() {
  if (m_n <= 1) {
    // Stopping before the signal lets a slot of finished() see running() false and start a new
    // count.
    stop();
    Q_EMIT finished();
    return;
  }
  --m_n;
  Q_EMIT step(m_n);
}
