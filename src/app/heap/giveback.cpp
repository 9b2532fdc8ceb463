// The program's heap is jemalloc's, set up here before main() runs. While
// the UI thread is busy its freed pages stay with the heap, so that one
// burst of server messages reuses what the one before it let go instead of
// faulting in and zeroing fresh pages inside the UI thread's turns. Once
// the UI thread has allocated little for a second, a thread of its own
// gives them all back at once (MADV_DONTNEED, so ps no longer counts them),
// off the UI thread and while nothing waits on it; and every ten seconds of
// a stream that never lets it go quiet.
#include <jemalloc/jemalloc.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

const char *malloc_conf = "background_thread:false,dirty_decay_ms:-1,muzzy_decay_ms:0";

namespace {

using namespace std::chrono_literals;

constexpr auto kTick = 250ms;
// A tick in which the UI thread allocated less than this is a quiet one;
// four in a row, and the heap holds at least this much freed, give it back.
constexpr uint64_t kQuietBytes = 4 << 20;
constexpr int kQuietTicks = 4;
constexpr int kBusyTicks = 40;

template <typename T>
T read(const char *name) {
  T value{};
  size_t size = sizeof value;
  if (mallctl(name, &value, &size, nullptr, 0) != 0) return T{};
  return value;
}

// Bytes the heap holds freed, in every arena.
uint64_t freedBytes() {
  uint64_t epoch = 1;
  size_t size = sizeof epoch;
  mallctl("epoch", &epoch, &size, &epoch, size);
  char name[64];
  std::snprintf(name, sizeof name, "stats.arenas.%u.pdirty", unsigned(MALLCTL_ARENAS_ALL));
  return uint64_t(read<size_t>(name)) * read<size_t>("arenas.page");
}

void giveBack() {
  char name[64];
  std::snprintf(name, sizeof name, "arena.%u.purge", unsigned(MALLCTL_ARENAS_ALL));
  mallctl(name, nullptr, nullptr, nullptr, 0);
}

// Watches the allocations of the calling thread, the UI thread.
[[maybe_unused]] void giveBackWhenQuiet() {
  // The running count of what this thread allocated, kept by the heap.
  uint64_t *counter = read<uint64_t *>("thread.allocatedp");
  if (!counter) return;
  std::thread([counter] {
    pthread_setname_np(pthread_self(), "heap giveback");
    const std::atomic_ref<uint64_t> allocated(*counter);
    uint64_t last = allocated.load(std::memory_order_relaxed);
    int quiet = 0;
    int busy = 0;  // ticks since the thread was last quiet or the heap given back
    for (;;) {
      std::this_thread::sleep_for(kTick);
      const uint64_t now = allocated.load(std::memory_order_relaxed);
      quiet = now - last < kQuietBytes ? quiet + 1 : 0;
      last = now;
      busy = quiet >= kQuietTicks ? 0 : busy + 1;
      if ((quiet >= kQuietTicks || busy >= kBusyTicks) && freedBytes() >= kQuietBytes) {
        giveBack();
        busy = 0;
      }
    }
  }).detach();
}

// Run where the program starts: on its main thread, the UI thread.
struct SetUp {
  SetUp() {
#ifndef TAVEMO_HEAP_KEEPS_ALL
    giveBackWhenQuiet();
#endif
  }
};

const SetUp setUp;

}  // namespace
