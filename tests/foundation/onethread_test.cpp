#include "foundation/onethread.h"

#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// The system's number for the calling thread: not given again to a thread
// started soon after, unlike a pthread handle or a QThread's address.
pid_t threadNumber() {
  return ::gettid();
}

// Pieces run in the order given, one at a time, all on one thread, and the
// wait returns only when the last has run.
TEST(OneThread, RunsThePiecesInOrderOnOneThreadAndWaitsForTheLast) {
  OneThread worker;
  QMutex lock;
  std::vector<int> order;
  std::vector<pid_t> threads;
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  for (int i = 0; i < 40; ++i) {
    worker.start([&, i] {
      mostAtOnce = std::max(mostAtOnce.load(), ++running);
      if (i == 39) QThread::msleep(100);  // the last is slow: the wait must outlast it
      {
        QMutexLocker hold(&lock);
        order.push_back(i);
        threads.push_back(threadNumber());
      }
      --running;
    });
  }
  worker.waitForDone();
  ASSERT_EQ(order.size(), 40U);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(order[size_t(i)], i);
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads.front()), 40);
  EXPECT_NE(threads.front(), threadNumber());
  EXPECT_EQ(mostAtOnce.load(), 1);
}

// Waiting, as the program's end does, leaves the thread running: a thread
// ended then is still cleaning up when the process has gone on to end.
TEST(OneThread, TheThreadOutlivesTheWait) {
  OneThread worker;
  pid_t first = 0;
  pid_t second = 0;
  worker.start([&] { first = threadNumber(); });
  worker.waitForDone();
  worker.start([&] { second = threadNumber(); });
  worker.waitForDone();
  EXPECT_NE(first, 0);
  EXPECT_EQ(second, first);
}

// Its end waits for the work given, as a file being finished at exit must be.
TEST(OneThread, ItsEndWaitsForTheWorkGiven) {
  std::atomic<bool> done{false};
  {
    OneThread worker;
    worker.start([&] {
      QThread::msleep(200);
      done = true;
    });
  }
  EXPECT_TRUE(done);
}

}  // namespace
