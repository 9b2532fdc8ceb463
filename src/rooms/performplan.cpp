/*
 * Hands commands to the step function, in one loop or singly with a timer between them. next()
 * takes the head of the queue and starts the timer while more are left; stop() emits nothing
 * itself.
 */
#include "rooms/performplan.h"

#include "foundation/clock.h"

PerformPlan::PerformPlan(std::function<void(const QString &)> step, QObject *parent)
    : QObject(parent), m_step(std::move(step)) {
  m_pause.setSingleShot(true);
  connect(&m_pause, &QTimer::timeout, this, &PerformPlan::next);
}

bool PerformPlan::run(const QStringList &commands, Trigger trigger) {
  if (!m_armed || commands.isEmpty()) return false;
  // Disarmed before the first step, so a run() called from inside a step returns false.
  m_armed = false;
  stop();
  if (trigger == Trigger::SignedOn) {
    for (const QString &command : commands) m_step(command);
    Q_EMIT finished();
    return true;
  }
  for (const QString &command : commands)
    if (!command.trimmed().isEmpty()) m_queue.append(command);
  next();
  return true;
}

void PerformPlan::stop() {
  m_queue.clear();
  m_pause.stop();
}

void PerformPlan::next() {
  // Met when the list held only blank commands.
  if (m_queue.isEmpty()) {
    Q_EMIT finished();
    return;
  }
  const QString command = m_queue.takeFirst();
  m_step(command);
  // The step may have stopped the plan.
  if (!m_queue.isEmpty())
    m_pause.start(Clock::interval(kPauseMs));
  else
    Q_EMIT finished();
}
