// The program's heap is jemalloc's, set up here before main() runs. Its
// background threads give back, within a second or two, the pages a burst
// of server messages freed, a batch at a time and each arena on its own: no
// thread of the program waits while the whole heap is walked. Pages go
// back at once rather than as MADV_FREE (muzzy), which the system still
// counts as resident until it runs short of memory.
#include <jemalloc/jemalloc.h>

const char *malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
