#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

// Gives the memory a burst of work has let go back to the system. The C
// heap keeps freed blocks for reuse, so without this the process keeps the
// size of its largest burst (a list, a flood of lines) for as long as it
// runs. One per program: the release is asked on the event loop, after the
// burst, at most once a second however bursts come, and runs on a thread of
// its own: walking a large heap takes up to a few hundred milliseconds.
class HeapRelease : public QObject {
  Q_OBJECT
 public:
  // Past this much work since the last release, a pause releases.
  static constexpr qint64 kBurstBytes = 256 * 1024;
  // How long after the pause: what the burst left for later (layout,
  // painting) is done and let go by then.
  static constexpr int kSettleMs = 500;
  // Releases come at least this far apart: each walks the whole heap.
  static constexpr int kSpacingMs = 1000;

  explicit HeapRelease(QObject *parent = nullptr);
  // Waits for a release under way, never for one only asked.
  ~HeapRelease() override;

  // `bytes` of work were handled and the work has paused (the reader has
  // caught up with the server).
  void handled(qint64 bytes);
  // Releases once `ms` have passed, whatever built up (start-up's own
  // freed heap).
  void releaseIn(int ms);

 private:
  void release();
  void work();

  QTimer m_timer;
  QElapsedTimer m_sinceLast;
  qint64 m_pending = 0;
  // The release thread, started at the first release. Releases asked while
  // one runs make one more after it.
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_asked = false;
  bool m_stop = false;
  std::thread m_thread;
};
