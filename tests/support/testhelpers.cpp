#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#ifndef TAVEMO_TEST_PATIENCE
#define TAVEMO_TEST_PATIENCE 1
#endif

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
  // A sanitized build runs a few times slower, so it waits longer for the same.
  QDeadlineTimer deadline(qint64(timeoutMs) * TAVEMO_TEST_PATIENCE);
  while (!done()) {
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
// Nanoseconds the calling thread waited on a run queue, from
// /proc/thread-self/schedstat ("on-cpu run-delay slices"); -1 where unread.
qint64 runDelayNs() {
  const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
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
  return double(wall - std::max<qint64>(runDelayNs(), 0)) / 1e6;
}
