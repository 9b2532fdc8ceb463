#pragma once

// What a piece of work costs the process while it runs on the event loop:
// the longest wait between two turns of the loop, and the most memory held.

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

// The longest the event loop may go without a turn while a web reply comes
// in. A sanitized build does each piece's work several times slower, and
// its run shares the machine with the fuzzers: it gets more, still far
// below the seconds a reply taken whole would freeze the loop for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr qint64 kLongestTurnMs = 1000;
#else
inline constexpr qint64 kLongestTurnMs = 250;
#endif

// Counts every turn of the event loop with a short timer, from its making.
class LoopGaps {
 public:
  LoopGaps() {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout,
                     [this] { m_longest = std::max(m_longest, m_clock.restart()); });
    m_clock.start();
    m_timer.start();
  }
  // The longest time between two turns so far, the current wait included.
  qint64 longestMs() const { return std::max(m_longest, m_clock.elapsed()); }

 private:
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_longest = 0;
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
  static qint64 kb(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith(field))
        return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
  }

  qint64 m_base = -1;
};
