// Giving the heap back runs beside the event loop: the turn that asks for a
// release returns at once while the release runs on another thread, releases
// asked meanwhile make one more, and the end waits only for the one running.
//
// The C library's release is replaced in this program by one that notes
// where it runs and waits at a gate the test opens: the program's own call
// lands here as it would in the library.

#include "foundation/heaprelease.h"
#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  int entered = 0;
  int finished = 0;
  bool onMainThread = false;

  void setOpen(bool value) {
    {
      const std::lock_guard lock(mutex);
      open = value;
    }
    changed.notify_all();
  }
  int enteredCount() {
    const std::lock_guard lock(mutex);
    return entered;
  }
  int finishedCount() {
    const std::lock_guard lock(mutex);
    return finished;
  }
};

Gate &gate() {
  static Gate g;
  return g;
}

const std::thread::id kMainThread = std::this_thread::get_id();

// Asks for a release now, as the timer of a pause does, and lets the event
// loop turn until its timer has run.
void askRelease(HeapRelease &release) {
  release.releaseIn(0);
  QElapsedTimer turns;
  turns.start();
  while (turns.elapsed() < 20) QCoreApplication::processEvents();
}

}  // namespace

// Stands in for the C library's: a closed gate holds it, for at most a few
// seconds so that a release on the event loop's thread ends too.
extern "C" int malloc_trim(size_t) {
  Gate &g = gate();
  std::unique_lock lock(g.mutex);
  ++g.entered;
  g.onMainThread = g.onMainThread || std::this_thread::get_id() == kMainThread;
  g.changed.notify_all();
  g.changed.wait_for(lock, std::chrono::seconds(3), [&] { return g.open; });
  ++g.finished;
  g.changed.notify_all();
  return 0;
}

TEST(HeapRelease, RunsBesideTheEventLoopCoalescesAndEndsWithoutWaitingForTheNext) {
  Gate &g = gate();
  g.setOpen(false);
  auto release = std::make_unique<HeapRelease>();

  // The turn that asks returns while the release is held.
  QElapsedTimer turn;
  turn.start();
  askRelease(*release);
  const qint64 turnMs = turn.elapsed();
  ASSERT_TRUE(waitUntil([&] { return g.enteredCount() == 1; }));
  EXPECT_LT(turnMs, 1000) << "the event loop waited for the release";
  EXPECT_EQ(g.finishedCount(), 0);
  EXPECT_FALSE(g.onMainThread) << "the release ran on the event loop's thread";

  // Asked three times while it runs: one more release after it, no more.
  for (int i = 0; i < 3; ++i) askRelease(*release);
  EXPECT_EQ(g.enteredCount(), 1);
  g.setOpen(true);
  ASSERT_TRUE(waitUntil([&] { return g.finishedCount() == 2; }));
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 200) QCoreApplication::processEvents();
  EXPECT_EQ(g.enteredCount(), 2);

  // The end while one runs and one more is asked: the running one is waited
  // for, the asked one never runs.
  g.setOpen(false);
  askRelease(*release);
  ASSERT_TRUE(waitUntil([&] { return g.enteredCount() == 3; }));
  askRelease(*release);
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g.setOpen(true);
  });
  QElapsedTimer end;
  end.start();
  release.reset();
  const qint64 endMs = end.elapsed();
  opener.join();
  EXPECT_EQ(g.enteredCount(), 3);
  EXPECT_EQ(g.finishedCount(), 3);
  EXPECT_LT(endMs, 2000);
  EXPECT_FALSE(g.onMainThread);

  // One that never released ends at once.
  end.restart();
  { HeapRelease idle; }
  EXPECT_LT(end.elapsed(), 500);
  EXPECT_EQ(g.enteredCount(), 3);
}
