/*
 * Meters lines against a millisecond allowance that refills with the clock, and times each
 * unbroken run of drops.
 */
#include "floodguard.h"

#include <algorithm>

FloodGuard::Verdict FloodGuard::take(qint64 nowMs, int limit) {
  const qint64 full = qint64(limit) * kLineMs;
  // The first call starts full; the max keeps a clock stepping back from taking allowance away.
  m_allowanceMs = m_started ? std::min(full, m_allowanceMs + std::max<qint64>(0, nowMs - m_lastMs)) : full;
  m_started = true;
  m_lastMs = nowMs;
  m_firstDrop = false;
  if (m_allowanceMs >= full) m_told = false;
  if (m_allowanceMs >= kLineMs) {
    m_allowanceMs -= kLineMs;
    return Verdict::Pass;
  }
  if (!m_inSpell || nowMs - m_lastDropMs > kLineMs) m_spellStartMs = nowMs;
  m_inSpell = true;
  m_lastDropMs = nowMs;
  if (nowMs - m_spellStartMs >= kSustainedMs) return Verdict::Disconnect;
  m_firstDrop = !m_told;
  m_told = true;
  return Verdict::Drop;
}
