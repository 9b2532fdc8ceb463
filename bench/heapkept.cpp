// jemalloc as the program sets it up, but giving nothing back: the other
// side of bench/giveback-beside.sh.
#include <jemalloc/jemalloc.h>

const char *malloc_conf = "background_thread:false,dirty_decay_ms:-1,muzzy_decay_ms:-1";
