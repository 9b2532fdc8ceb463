/*
 * Lets tests wait and measure on a machine whose load varies. Waits pump the Qt event loop between
 * checks, with deadlines stretched by the build's factor and the current load. Timings come from
 * the kernel's per-thread accounting: processor time directly, or wall time less the run-queue
 * delay read from schedstat. For intervals measured by another clock, a sampler thread records one
 * thread's delay about every millisecond under a lock, and lookups interpolate between those
 * samples.
 */
#include "support/testhelpers.h"

#include "support/loopwatch.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#ifndef TAVEMO_TEST_PATIENCE
#define TAVEMO_TEST_PATIENCE 1
#endif

// A deadline that only ends a hung wait stretches with the load, so other
// work on the machine cannot run it out.
double machinePatience() {
  QFile loadavg(QStringLiteral("/proc/loadavg"));
  if (!loadavg.open(QIODevice::ReadOnly)) return 1;
  const double load = loadavg.readLine().split(' ').value(0).toDouble();
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // A load of 12 on 4 processors gives 3, and 2 on 4 gives 1, so a deadline is never shortened; an
  // unknown processor count also gives 1.
  return processors > 0 ? std::clamp(load / double(processors), 1.0, 8.0) : 1.0;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
  // A sanitized build runs a few times slower, so it waits longer for the same.
  QDeadlineTimer deadline(qint64(double(timeoutMs) * TAVEMO_TEST_PATIENCE * machinePatience()));
  while (!done()) {
    // The condition is tested before the deadline, so it is tried at least once, and a success in
    // the last round of events still counts.
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

QByteArray bytesOf(std::initializer_list<int> codes) {
  QByteArray out;
  for (int c : codes) out.append(static_cast<char>(c));
  return out;
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

namespace {
// Nanoseconds a thread waited on a run queue, from its schedstat
// ("on-cpu run-delay slices"); -1 where unread.
qint64 runDelayNs(const char *schedstat = "/proc/thread-self/schedstat") {
  const int fd = ::open(schedstat, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Zeroed and read one byte short, so sscanf always meets a terminator.
  char text[96] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  unsigned long long onCpu = 0, waited = 0;
  if (got <= 0 || std::sscanf(text, "%llu %llu", &onCpu, &waited) != 2) return -1;
  return qint64(waited);
}
}  // namespace

double threadOwnMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const qint64 wall = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
  // An unread delay (-1) counts as 0, leaving wall time. The clock's origin is arbitrary, so only
  // the difference between two calls means anything.
  return double(wall - std::max<qint64>(runDelayNs(), 0)) / 1e6;
}

// gettid runs here, on the constructing thread; thread-self read inside the sampler would name the
// sampler instead. The members the lambda uses must be declared before m_sampler, as the thread
// may run at once.
RunDelays::RunDelays()
    : m_path("/proc/self/task/" + QByteArray::number(qint64(::gettid())) + "/schedstat"), m_sampler([this] {
        while (!m_stop) {
          const qint64 delay = runDelayNs(m_path.constData());
          const qint64 at = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
          if (delay >= 0) {
            std::lock_guard lock(m_lock);
            m_samples.push_back({at, delay});
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }) {}

RunDelays::~RunDelays() {
  // Must come before the join, which would otherwise wait for a loop that does not end.
  m_stop = true;
  m_sampler.join();
}

double RunDelays::delayMsAt(qint64 atMs) const {
  std::lock_guard lock(m_lock);
  if (m_samples.empty()) return 0;
  // atMs must come from the steady clock, as the sample times do.
  const qint64 at = atMs * 1000000;
  const auto after = std::lower_bound(m_samples.begin(), m_samples.end(), at,
                                      [](const Sample &s, qint64 t) { return s.atNs < t; });
  if (after == m_samples.begin()) return double(after->delayNs) / 1e6;
  if (after == m_samples.end()) return double(m_samples.back().delayNs) / 1e6;
  const Sample &before = *(after - 1);
  if (after->atNs == before.atNs) return double(before.delayNs) / 1e6;
  // With samples of 2 ms delay at 10 ms and 4 ms at 20 ms, asking at 15 gives a share of 0.5 and 3
  // ms. Times outside the samples took the nearest end above.
  const double share = double(at - before.atNs) / double(after->atNs - before.atNs);
  return (double(before.delayNs) + share * double(after->delayNs - before.delayNs)) / 1e6;
}

double RunDelays::ownMs(qint64 fromMs, qint64 toMs) const {
  // From 100 to 150 with the delay growing from 5 to 17 leaves 50 - 12 = 38 ms.
  return double(toMs - fromMs) - (delayMsAt(toMs) - delayMsAt(fromMs));
}

qint64 statusBytes(QByteArrayView key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // The key needs its colon, or the number after it does not parse. The kernel reports kB: "2048
  // kB" becomes 2097152.
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
  return 0;
}
