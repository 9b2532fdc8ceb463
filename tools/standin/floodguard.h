#pragma once

#include <QtGlobal>

// What the server announces as its flood limit, enforced: a member may send
// `limit` lines at once, and one a second after that, as the members' own
// meters drain. Past the limit lines are dropped; a member who keeps on
// until as many again were dropped is disconnected.
class FloodGuard {
 public:
  enum class Verdict { Pass, Drop, Disconnect };

  // One more line at `nowMs` (milliseconds on any steady scale).
  Verdict take(qint64 nowMs, int limit);
  // True once for each run of dropped lines: the member is told once.
  bool firstDrop() const { return m_firstDrop; }

 private:
  double m_level = 0;
  qint64 m_lastMs = 0;
  bool m_started = false;
  bool m_dropping = false;
  bool m_firstDrop = false;
};
