#pragma once

#include <QtGlobal>

// What the server announces as its flood limit, enforced as announced: a
// member may send `limit` lines at once, then one a second as the allowance
// fills again, up to `limit`. Past that lines are dropped, and a dropped
// line takes nothing from the allowance. A member whose lines keep being
// dropped, the next always within a second of the last, for half a minute
// is disconnected.
class FloodGuard {
 public:
  enum class Verdict { Pass, Drop, Disconnect };

  // A line takes a second of allowance; a drop more than a second after
  // the last starts a new spell.
  static constexpr qint64 kLineMs = 1000;
  // A spell of drops this long ends the connection.
  static constexpr qint64 kSustainedMs = 30000;

  // One more line at `nowMs` (milliseconds on any steady scale).
  Verdict take(qint64 nowMs, int limit);
  // True for the first line dropped since the allowance was last full: the
  // member is told once, not once a line.
  bool firstDrop() const { return m_firstDrop; }

 private:
  bool m_started = false;
  qint64 m_lastMs = 0;
  qint64 m_allowanceMs = 0;  // kLineMs a line
  bool m_told = false;
  bool m_firstDrop = false;
  qint64 m_spellStartMs = 0;
  qint64 m_lastDropMs = 0;
  bool m_inSpell = false;
};
