/*
 * Counts handled work on the event loop and, once a burst is large enough, starts a timer whose
 * end wakes a worker thread that trims the heap. The mutex guards just the two flags; the counter
 * and clock belong to the event loop.
 */
#include "foundation/heaprelease.h"

#include <malloc.h>
#include <pthread.h>

#include <algorithm>

HeapRelease::HeapRelease(QObject *parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &HeapRelease::release);
}

HeapRelease::~HeapRelease() {
  {
    const std::lock_guard lock(m_mutex);
    m_stop = true;
    m_asked = false;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

void HeapRelease::handled(qint64 bytes) {
  m_pending += bytes;
  // Work that comes while a release waits is let go by it, or counts
  // towards the next.
  if (m_pending < kBurstBytes || m_timer.isActive()) return;
  // 300 ms after the last release the wait is 700 ms; after 2000 ms it would be -1000, raised to
  // 500.
  const qint64 spacing = m_sinceLast.isValid() ? kSpacingMs - m_sinceLast.elapsed() : 0;
  m_timer.start(static_cast<int>(std::clamp<qint64>(spacing, kSettleMs, kSpacingMs)));
}

void HeapRelease::releaseIn(int ms) {
  m_timer.start(ms);
}

void HeapRelease::release() {
  m_pending = 0;
  m_sinceLast.start();
  {
    const std::lock_guard lock(m_mutex);
    m_asked = true;
  }
  if (!m_thread.joinable()) m_thread = std::thread([this] { work(); });
  m_wake.notify_one();
}

void HeapRelease::work() {
  pthread_setname_np(pthread_self(), "heap release");
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_asked || m_stop; });
    if (m_stop) return;
    m_asked = false;
    // Unlocked while trimming, so release() never holds up the event loop.
    lock.unlock();
    malloc_trim(0);
    lock.lock();
  }
}
