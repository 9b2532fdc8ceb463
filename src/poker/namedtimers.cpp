/*
 * Runs a pool of single-shot timers, each lent to one name until it expires or is stopped. start()
 * searches the running timers before it takes an idle one, so a name never has two running at
 * once.
 */
#include "poker/namedtimers.h"

#include "foundation/clock.h"

#include <QTimer>

NamedTimers::NamedTimers(int intervalMs, QObject *parent) : QObject(parent), m_interval(intervalMs) {}

NamedTimers::~NamedTimers() = default;

bool NamedTimers::start(const QString &name) {
  for (const auto &e : m_timers) {
    if (e->timer->isActive() && e->name.compare(name, Qt::CaseInsensitive) == 0) {
      // Only the time is renewed: the entry keeps the spelling it was first started with.
      e->timer->start(Clock::interval(m_interval));
      return false;
    }
  }
  Entry *free = nullptr;
  for (const auto &e : m_timers) {
    if (!e->timer->isActive()) {
      free = e.get();
      break;
    }
  }
  if (!free) {
    auto made = std::make_unique<Entry>();
    made->timer = std::make_unique<QTimer>();
    made->timer->setSingleShot(true);
    free = made.get();
    // The raw pointer stays valid while the vector grows, because each Entry is its own heap
    // object. The name is read at expiry, so a reused timer reports its latest one.
    connect(free->timer.get(), &QTimer::timeout, this, [this, free] { Q_EMIT expired(free->name); });
    m_timers.push_back(std::move(made));
  }
  free->name = name;
  free->timer->start(Clock::interval(m_interval));
  return true;
}

void NamedTimers::stopAll() {
  for (const auto &e : m_timers) e->timer->stop();
}

bool NamedTimers::running(const QString &name) const {
  for (const auto &e : m_timers)
    if (e->timer->isActive() && e->name.compare(name, Qt::CaseInsensitive) == 0) return true;
  return false;
}
