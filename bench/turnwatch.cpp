// libturnwatch.so: loaded into the program with LD_PRELOAD, it times every
// turn of the UI thread's event loop, from the return of the loop's wait
// (a poll over more than one descriptor) to its next wait, in the thread's
// wall time, processor time and own time (wall time less what it waited for
// a processor, from the kernel's schedstat). Each turn of at least
// TAVEMO_TURNWATCH_MS milliseconds (default 10) own or wall time is written
// to the file TAVEMO_TURNWATCH as one line:
//   <ms since the epoch at its end> <own ms> <processor ms> <wall ms> <minor faults>
// The program runs unchanged: nothing is loaded where the variable is unset.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Mark {
  double wall = 0;
  double cpu = 0;
  double delay = 0;
  long faults = 0;
};

struct Watch {
  FILE *out = nullptr;
  double minMs = 10;
  int schedstat = -1;
  Mark start;
  bool inTurn = false;

  Watch() {
    const char *path = std::getenv("TAVEMO_TURNWATCH");
    if (!path || !*path) return;
    if (const char *ms = std::getenv("TAVEMO_TURNWATCH_MS")) minMs = std::atof(ms);
    out = std::fopen(path, "we");
  }
};

Watch &watch() {
  static Watch w;
  return w;
}

double clockMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Nanoseconds the thread waited on a run queue: schedstat's second field.
double runDelayMs(Watch &w) {
  if (w.schedstat < 0) w.schedstat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  char text[128] = {};
  if (w.schedstat < 0 || ::pread(w.schedstat, text, sizeof text - 1, 0) <= 0) return 0;
  const char *space = std::strchr(text, ' ');
  return space ? double(std::strtoull(space + 1, nullptr, 10)) / 1e6 : 0;
}

long threadFaults() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return r.ru_minflt;
}

Mark mark(Watch &w) {
  return {clockMs(CLOCK_MONOTONIC), clockMs(CLOCK_THREAD_CPUTIME_ID), runDelayMs(w), threadFaults()};
}

// The loop's wait, on the UI thread (whose id is the process's).
bool loopWait(nfds_t count) {
  return count > 1 && watch().out && ::syscall(SYS_gettid) == ::getpid();
}

void turnEnds() {
  Watch &w = watch();
  if (!w.inTurn) return;
  w.inTurn = false;
  const Mark now = mark(w);
  const double wall = now.wall - w.start.wall;
  const double own = wall - (now.delay - w.start.delay);
  if (own < w.minMs && wall < w.minMs) return;
  std::fprintf(w.out, "%.0f %.1f %.1f %.1f %ld\n", clockMs(CLOCK_REALTIME), own, now.cpu - w.start.cpu, wall,
               now.faults - w.start.faults);
  std::fflush(w.out);
}

void turnStarts() {
  Watch &w = watch();
  w.start = mark(w);
  w.inTurn = true;
}

}  // namespace

extern "C" int poll(pollfd *fds, nfds_t count, int timeout) {
  using Poll = int (*)(pollfd *, nfds_t, int);
  static const auto real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
  const bool loop = loopWait(count);
  if (loop) turnEnds();
  const int result = real(fds, count, timeout);
  if (loop) turnStarts();
  return result;
}

extern "C" int ppoll(pollfd *fds, nfds_t count, const timespec *timeout, const sigset_t *mask) {
  using Ppoll = int (*)(pollfd *, nfds_t, const timespec *, const sigset_t *);
  static const auto real = reinterpret_cast<Ppoll>(dlsym(RTLD_NEXT, "ppoll"));
  const bool loop = loopWait(count);
  if (loop) turnEnds();
  const int result = real(fds, count, timeout, mask);
  if (loop) turnStarts();
  return result;
}
