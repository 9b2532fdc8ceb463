#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QThread>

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
