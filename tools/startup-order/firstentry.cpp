// Linked into the program of a TAVEMO_STARTUP_PROFILE build, whose code
// calls __cyg_profile_func_enter on entering each function: records each
// function's first entry, in order, from any thread, without locks. When
// TAVEMO_STARTUP_ORDER_FILE names a file, a thread writes the functions
// entered so far to it after TAVEMO_STARTUP_ORDER_SECONDS (6) seconds, one
// hexadecimal offset from the program's load address a line, first entered
// first; tools/startup-order/generate names them.
#include <link.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

// The file is built without hook calls; the hook's own path is marked too,
// since a hook call from it would recurse.
#define NO_HOOK __attribute__((no_instrument_function))

namespace {

// Zero before any constructor runs, so entries of static initialisers that
// run before this file's own are kept too.
constexpr std::size_t kSlots = std::size_t{1} << 18;  // well above the program's functions
constexpr std::size_t kMaxOrder = std::size_t{1} << 17;
std::atomic<std::uintptr_t> g_seen[kSlots];
std::atomic<std::uintptr_t> g_order[kMaxOrder];
std::atomic<std::size_t> g_count{0};

NO_HOOK std::size_t slotOf(std::uintptr_t fn) {
  return static_cast<std::size_t>((fn >> 4) * 0x9E3779B97F4A7C15ull >> 40) & (kSlots - 1);
}

// Adds `fn` to the set; true for the one caller that added it.
NO_HOOK bool firstEntry(std::uintptr_t fn) {
  std::size_t slot = slotOf(fn);
  for (std::size_t probe = 0; probe < kSlots; ++probe) {
    std::uintptr_t seen = g_seen[slot].load(std::memory_order_relaxed);
    if (seen == fn) return false;
    if (seen == 0) {
      if (g_seen[slot].compare_exchange_strong(seen, fn, std::memory_order_relaxed)) return true;
      if (seen == fn) return false;
    }
    slot = (slot + 1) & (kSlots - 1);
  }
  return false;  // full: later functions go unrecorded
}

struct Image {
  std::uintptr_t base = 0;
  std::uintptr_t end = 0;
};

// The program's own load address and the end of its last segment: the
// first object dl_iterate_phdr reports is the program.
int findProgram(dl_phdr_info *info, std::size_t, void *data) {
  auto *image = static_cast<Image *>(data);
  image->base = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) &segment = info->dlpi_phdr[i];
    if (segment.p_type == PT_LOAD && info->dlpi_addr + segment.p_vaddr + segment.p_memsz > image->end)
      image->end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
  }
  return 1;
}

void writeOrder(const std::string &path) {
  Image image;
  dl_iterate_phdr(findProgram, &image);
  const std::string partial = path + ".part";
  std::FILE *out = std::fopen(partial.c_str(), "w");
  if (!out) return;
  const std::size_t count = std::min(g_count.load(std::memory_order_acquire), kMaxOrder);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uintptr_t fn = g_order[i].load(std::memory_order_acquire);
    // Zero: a thread has taken the place but not filled it yet.
    if (fn >= image.base && fn < image.end)
      std::fprintf(out, "%#zx\n", static_cast<std::size_t>(fn - image.base));
  }
  const bool written = std::fclose(out) == 0;
  if (written) std::rename(partial.c_str(), path.c_str());
}

__attribute__((constructor)) void startWriter() {
  const char *path = std::getenv("TAVEMO_STARTUP_ORDER_FILE");
  if (!path || !*path) return;
  const char *seconds = std::getenv("TAVEMO_STARTUP_ORDER_SECONDS");
  const double wait = seconds && *seconds ? std::atof(seconds) : 6.0;
  std::thread([file = std::string(path), wait] {
    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    writeOrder(file);
  }).detach();
}

}  // namespace

extern "C" {

NO_HOOK void __cyg_profile_func_enter(void *fn, void *) {
  const auto address = reinterpret_cast<std::uintptr_t>(fn);
  if (!firstEntry(address)) return;
  const std::size_t index = g_count.fetch_add(1, std::memory_order_relaxed);
  if (index < kMaxOrder) g_order[index].store(address, std::memory_order_release);
}

NO_HOOK void __cyg_profile_func_exit(void *, void *) {}

}  // extern "C"
