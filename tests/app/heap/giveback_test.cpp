// The program's heap gives back what the UI thread (here the test's main
// thread, which starts the process as the UI thread does) let go once that
// thread has been quiet for a while, and holds it while the thread keeps
// allocating, so that a burst reuses what the one before it freed, though
// not for ever.

#include <jemalloc/jemalloc.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kMB = 1 << 20;
constexpr qint64 kBurst = 256 * kMB;

// What the heap holds freed, in every arena.
qint64 freedBytes() {
  uint64_t epoch = 1;
  size_t size = sizeof epoch;
  mallctl("epoch", &epoch, &size, &epoch, size);
  size_t pages = 0;
  size_t page = 0;
  size = sizeof pages;
  mallctl("stats.arenas.4096.pdirty", &pages, &size, nullptr, 0);
  size = sizeof page;
  mallctl("arenas.page", &page, &size, nullptr, 0);
  return qint64(pages * page);
}

// Resident bytes, as ps shows them, read without allocating: a check that
// allocated would itself keep the thread from being quiet.
qint64 residentBytes() {
  char text[128] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY);
  if (fd < 0) return 0;
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  long pages = 0;
  long resident = 0;
  if (n <= 0 || std::sscanf(text, "%ld %ld", &pages, &resident) != 2) return 0;
  return qint64(resident) * ::sysconf(_SC_PAGESIZE);
}

// Whether `done` holds within `ms`, checked every 20 ms with nothing else
// running on the thread.
bool quietlyUntil(const std::function<bool()> &done, int ms) {
  const QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

// A burst: `bytes` allocated in 4 MB blocks, each written, then let go.
void burst(qint64 bytes) {
  std::vector<std::unique_ptr<char[]>> blocks;
  for (qint64 done = 0; done < bytes; done += 4 * kMB) {
    blocks.emplace_back(new char[4 * kMB]);
    std::memset(blocks.back().get(), 1, 4 * kMB);
  }
}

// After a burst the UI thread goes on allocating `step` bytes at a time,
// each written and let go, for `busyMs` (one step at 0), then pauses for
// `pauseMs`, over and over, until the heap gives back what the burst freed
// or 30 seconds passed: not before `earliestMs`, which the machine's load
// can only stretch.
struct AfterBurst {
  const char *name;
  qint64 step;
  int busyMs;
  int pauseMs;
  int earliestMs;
};

class HeapGiveBack : public ::testing::TestWithParam<AfterBurst> {};

TEST_P(HeapGiveBack, GivesBackWhatABurstLetGoOnceTheUiThreadIsQuietOrAfterTenBusySeconds) {
  const AfterBurst &c = GetParam();
  const qint64 residentBefore = residentBytes();
  burst(kBurst);
  ASSERT_GE(freedBytes(), kBurst - 16 * kMB) << "the heap gave the burst back as it was freed";

  QElapsedTimer since;
  since.start();
  while (freedBytes() >= kBurst / 2 && since.elapsed() < 30000) {
    const QDeadlineTimer busy(c.busyMs);
    do {
      std::unique_ptr<char[]> block(new char[size_t(c.step)]);
      std::memset(block.get(), 2, size_t(c.step));
    } while (!busy.hasExpired());
    if (c.pauseMs) QThread::msleep(c.pauseMs);
  }
  EXPECT_LT(freedBytes(), kBurst / 2) << "nothing given back in 30 s";
  EXPECT_GE(since.elapsed(), c.earliestMs) << "given back while the UI thread was busy";

  // Quiet now: it all goes back, as ps counts it.
  EXPECT_TRUE(quietlyUntil([&] { return residentBytes() - residentBefore < 32 * kMB; }, 10000))
      << "still " << (residentBytes() - residentBefore) / kMB << " MB more than before the burst, "
      << freedBytes() / kMB << " MB of it freed";
}

INSTANTIATE_TEST_SUITE_P(
    UiThread, HeapGiveBack,
    ::testing::Values(AfterBurst{"KeepsAllocating", 8 * kMB, 100, 0, 5000},
                      // Never four quiet ticks in a row.
                      AfterBurst{"AllocatesInBurstsWithShortPauses", 8 * kMB, 600, 300, 5000},
                      AfterBurst{"AllocatesALittleNowAndThen", kMB / 4, 0, 50, 0}),
    [](const ::testing::TestParamInfo<AfterBurst> &info) { return std::string(info.param.name); });

}  // namespace
