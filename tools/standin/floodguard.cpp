#include "floodguard.h"

#include <algorithm>

FloodGuard::Verdict FloodGuard::take(qint64 nowMs, int limit) {
  if (m_started) m_level = std::max(0.0, m_level - double(std::max<qint64>(0, nowMs - m_lastMs)) / 1000.0);
  m_started = true;
  m_lastMs = nowMs;
  m_firstDrop = false;
  if (m_level < limit) {
    m_level += 1;
    m_dropping = false;
    return Verdict::Pass;
  }
  // Dropped lines count too, so only a pause lets the member through again.
  m_level += 1;
  if (m_level > 2.0 * limit) return Verdict::Disconnect;
  m_firstDrop = !m_dropping;
  m_dropping = true;
  return Verdict::Drop;
}
