#pragma once

// What a piece of work costs the process while it runs on the event loop:
// the longest stretch between two turns of the loop, and the most memory held.

#include "support/testhelpers.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The longest stretch of the UI thread's time the event loop may go
// without a turn while work goes on beside it (a web reply coming in, a
// large file copied or synced): room for a disk that other work keeps busy,
// far below the 0.7 s and more that work done on the loop holds it for. A
// sanitized build does each piece's work several times slower: it gets more,
// still far below the seconds a reply taken whole would freeze the loop for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr qint64 kLongestTurnMs = 1000;
#else
inline constexpr qint64 kLongestTurnMs = 250;
#endif

// Watches every turn of the event loop from its making (each time the loop
// wakes or is about to wait, and a short timer besides) and keeps the
// longest stretch between two turns in the given clock of the thread. A
// timer alone would miss every other turn: Qt's timers sit out a turn after
// each firing while posted work keeps coming. By default the thread's own
// time (threadOwnMs): waits of its own count in full, so a hold that is a
// wait (a hung server) shows. Work is watched in processor time
// (threadCpuMs), which a loaded machine does not stretch, not even through
// a busy disk, where any thread may wait for its own code to be paged in; a
// disk whose time the test means to count is made the thread's work
// (SlowDisk).
class LoopGaps {
 public:
  explicit LoopGaps(double (*clock)() = threadOwnMs) : m_clock(clock), m_last(clock()) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
    if (auto *loop = QAbstractEventDispatcher::instance()) {
      m_awake = QObject::connect(loop, &QAbstractEventDispatcher::awake, [this] { turn(); });
      m_blocking = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] { turn(); });
    }
    m_timer.start();
  }
  ~LoopGaps() {
    QObject::disconnect(m_awake);
    QObject::disconnect(m_blocking);
  }
  LoopGaps(const LoopGaps &) = delete;
  LoopGaps &operator=(const LoopGaps &) = delete;
  // The longest stretch between two turns so far, the current one included.
  qint64 longestMs() const { return qint64(std::max(m_longest, m_clock() - m_last)); }

 private:
  void turn() {
    const double now = m_clock();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
  }

  QTimer m_timer;
  QMetaObject::Connection m_awake;
  QMetaObject::Connection m_blocking;
  double (*m_clock)();
  double m_last;
  double m_longest = 0;
};

// How long the making thread has waited for a processor, sampled every
// millisecond from a thread of its own: a span that another process timed
// on the machine's steady clock can then be told in the making thread's own
// time, which other work on the machine does not stretch.
class RunDelays {
 public:
  RunDelays();
  ~RunDelays();
  RunDelays(const RunDelays &) = delete;
  RunDelays &operator=(const RunDelays &) = delete;
  // The making thread's own time from `fromMs` to `toMs` on the steady clock.
  double ownMs(qint64 fromMs, qint64 toMs) const;

 private:
  struct Sample {
    qint64 atNs;
    qint64 delayNs;
  };
  double delayMsAt(qint64 atMs) const;

  QByteArray m_path;
  std::vector<Sample> m_samples;
  mutable std::mutex m_lock;
  std::atomic<bool> m_stop = false;
  std::thread m_sampler;
};

// The process's resident memory at its peak since the making, above what
// it held then (Linux: the peak is reset through /proc). -1 where that
// cannot be read.
class PeakMemory {
 public:
  PeakMemory() {
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly) && reset.write("5") == 1) m_base = kb("VmRSS:");
  }
  qint64 grownKb() const {
    const qint64 peak = kb("VmHWM:");
    return m_base < 0 || peak < 0 ? -1 : peak - m_base;
  }

 private:
  // A live process holds some memory: 0 is a figure that could not be read.
  static qint64 kb(const char *field) {
    const qint64 bytes = statusBytes(field);
    return bytes > 0 ? bytes / 1024 : -1;
  }

  qint64 m_base = -1;
};
