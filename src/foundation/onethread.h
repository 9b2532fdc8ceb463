#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <functional>

class QThreadPool;

// Work run one piece at a time, in the order given, on a thread of its own.
//
// The thread, once started, lives as long as the process: waiting for the
// work (and the end of a static OneThread) does not end it. A thread ended
// while the process ends is still cleaning up after its owner has gone on,
// and drops the last hold on Qt's data for it only then; the leak checker of
// the sanitized tests, stopping the process meanwhile, reports that data as
// lost. An idle thread costs its stack alone.
class OneThread {
 public:
  OneThread();
  ~OneThread();  // waits for the work given
  OneThread(const OneThread &) = delete;
  OneThread &operator=(const OneThread &) = delete;

  void start(std::function<void()> work);
  // Returns once every piece given so far has run.
  void waitForDone();
  // Nothing given is still to run.
  bool idle();

 private:
  QThreadPool *m_pool;  // never deleted, with its thread
  QMutex m_lock;
  QWaitCondition m_idle;
  int m_pending = 0;
};
