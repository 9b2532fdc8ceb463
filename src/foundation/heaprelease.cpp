#include "foundation/heaprelease.h"

#include <malloc.h>

#include <algorithm>

HeapRelease::HeapRelease(QObject *parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &HeapRelease::release);
}

void HeapRelease::handled(qint64 bytes) {
  m_pending += bytes;
  if (m_pending < kBurstBytes || m_timer.isActive()) return;
  const qint64 wait = m_sinceLast.isValid() ? kSpacingMs - m_sinceLast.elapsed() : 0;
  m_timer.start(static_cast<int>(std::clamp<qint64>(wait, 0, kSpacingMs)));
}

void HeapRelease::releaseIn(int ms) {
  m_timer.start(ms);
}

void HeapRelease::release() {
  m_pending = 0;
  malloc_trim(0);
  m_sinceLast.start();
}
