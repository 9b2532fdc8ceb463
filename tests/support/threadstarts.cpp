#include "support/threadstarts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

std::atomic<int> g_starts{0};

}  // namespace

int threadStarts() {
  return g_starts.load();
}

// Found before the C library's own by every caller, Qt's and the audio
// back end's included; the real one is the next in the search order.
extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *),
                              void *arg) noexcept {
  using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  g_starts.fetch_add(1);
  return real(thread, attr, start, arg);
}
