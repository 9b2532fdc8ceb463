#include "foundation/processend.h"

#include "foundation/wholefile.h"

#include <cstdio>

#include <unistd.h>

namespace processend {

namespace {
bool g_threadLeft = false;
}

void markThreadLeft() {
  g_threadLeft = true;
}

int finish(int code) {
  if (!g_threadLeft) return code;
  // What the exit handlers would still do for us.
  WaitForBackgroundFiles();
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace processend
