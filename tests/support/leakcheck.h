#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// The leak check of a sanitized test, done when the tests and the
// application object are gone but before the libraries' own teardown at
// exit: that ends threads (Qt's sample loader, for one) which are still
// cleaning up when the check stops the process, and the check then reports
// their thread data as lost or fails itself. What a library still holds in
// a static is reachable here, as it would be at exit.
inline void checkLeaksNow() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
}
