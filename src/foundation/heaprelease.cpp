#include "foundation/heaprelease.h"

#include <malloc.h>

#include <algorithm>

HeapRelease::HeapRelease(QObject *parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &HeapRelease::release);
}

void HeapRelease::handled(qint64 bytes) {
  m_pending += bytes;
  // Work that comes while a release waits is let go by it, or counts
  // towards the next.
  if (m_pending < kBurstBytes || m_timer.isActive()) return;
  const qint64 spacing = m_sinceLast.isValid() ? kSpacingMs - m_sinceLast.elapsed() : 0;
  m_timer.start(static_cast<int>(std::clamp<qint64>(spacing, kSettleMs, kSpacingMs)));
}

void HeapRelease::releaseIn(int ms) {
  m_timer.start(ms);
}

void HeapRelease::release() {
  m_pending = 0;
  malloc_trim(0);
  m_sinceLast.start();
}
