// Start-up of the program beside an empty Qt dialog, under an Xvfb and a
// session bus of its own: the time from launch until the first window is
// mapped, the processor time until then, and the resident memory a few
// seconds after that. Runs take turns between the programs, first each in a
// fresh home folder, then a second start in the same folder; medians and
// ratios are printed.
//
// A desktop always has a session bus. Without one, every Qt program that
// shows a widget first forks to look for a bus to start (for the
// accessibility bridge), several milliseconds on a large process; the empty
// dialog does so only after its window is mapped.
//
// Options: --runs=N (5), --settle=SECONDS (5), --display=N (first X display
// number to try, 100; or TAVEMO_BENCH_DISPLAY), --keep (leave the homes),
// --no-session-bus (measure as on a machine without one).
// Other --benchmark_* options are those of the other benchmarks; a
// --benchmark_filter that does not match "Startup" skips this one.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int runs = 5;
  double settleSeconds = 5.0;
  int firstDisplay = 100;
  bool keepHomes = false;
  bool sessionBus = true;
  bool skip = false;
};

struct Sample {
  double mappedMs = 0;
  double cpuMs = 0;  // on a processor, all threads, until mapped
  double rssMiB = 0;
};

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whether the child has ended; it is left unreaped, so its id (and that of
// its process group) cannot be given to another process meanwhile.
bool childExited(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Ends a child and everything it started in its process group.
void stopGroup(pid_t pid) {
  kill(-pid, SIGTERM);
  const auto start = Clock::now();
  while (!childExited(pid) && msSince(start) < 3000)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(-pid, SIGKILL);  // the child if it hung, and stragglers of its group
  waitpid(pid, nullptr, 0);
}

// Starts `argv` in a process group of its own, with `env`, output to `log`.
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env, const fs::path &log) {
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char *> envp;
  for (const std::string &e : env) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Processor time of every thread of `pid` so far: steadier than the clock
// on a machine that is busy with other work.
double cpuMs(pid_t pid) {
  double ns = 0;
  std::error_code error;
  for (const auto &task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    double onCpu = 0;
    if (stat >> onCpu) ns += onCpu;
  }
  return ns / 1e6;
}

double rssMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return -1;
}

// An Xvfb on the first free display from `first` on, and a connection to it
// that hears every top-level window being mapped.
class PrivateDisplay {
 public:
  ~PrivateDisplay() {
    if (m_conn) xcb_disconnect(m_conn);
    if (m_server > 0) stopGroup(m_server);
  }

  bool start(int first, const fs::path &log) {
    for (int n = first; n < first + 100; ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
          fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      const std::string name = ":" + std::to_string(n);
      m_server = spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                       {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")}, log);
      if (m_server < 0) return false;
      const auto start = Clock::now();
      while (msSince(start) < 10000 && !childExited(m_server)) {
        if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
          m_conn = xcb_connect(name.c_str(), nullptr);
          if (!xcb_connection_has_error(m_conn)) {
            m_name = name;
            return watchRoot();
          }
          xcb_disconnect(m_conn);
          m_conn = nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      stopGroup(m_server);
      m_server = -1;
    }
    return false;
  }

  const std::string &name() const { return m_name; }

  void drain() {
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) free(event);
  }

  // Waits until `pid` maps a top-level window; false when it ends first or
  // takes longer than `timeoutMs`.
  bool waitForMap(pid_t pid, double timeoutMs, Clock::time_point start) {
    while (msSince(start) < timeoutMs) {
      while (xcb_generic_event_t *event = xcb_poll_for_event(m_conn)) {
        bool mapped = false;
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
          auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
          mapped = !map->override_redirect && ownerOf(map->window) == pid;
        }
        free(event);
        if (mapped) return true;
      }
      if (xcb_connection_has_error(m_conn) || childExited(pid)) return false;
      pollfd fd{xcb_get_file_descriptor(m_conn), POLLIN, 0};
      poll(&fd, 1, 20);
    }
    return false;
  }

 private:
  bool watchRoot() {
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_conn, screen->root, XCB_CW_EVENT_MASK, &mask);
    const char atom[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, sizeof atom - 1, atom), nullptr);
    if (!reply) return false;
    m_pidAtom = reply->atom;
    free(reply);
    xcb_flush(m_conn);
    return true;
  }

  pid_t ownerOf(xcb_window_t window) {
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_conn, xcb_get_property(m_conn, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = -1;
    if (reply && xcb_get_property_value_length(reply) == 4)
      pid = static_cast<pid_t>(*static_cast<uint32_t *>(xcb_get_property_value(reply)));
    free(reply);
    return pid;
  }

  pid_t m_server = -1;
  xcb_connection_t *m_conn = nullptr;
  xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
  std::string m_name;
};

// A session bus of the benchmark's own, as a desktop has: a dbus-daemon
// listening on a socket in `folder`.
class PrivateSessionBus {
 public:
  ~PrivateSessionBus() {
    if (m_daemon > 0) stopGroup(m_daemon);
  }

  bool start(const fs::path &folder) {
    const fs::path socket = folder / "bus";
    m_address = "unix:path=" + socket.string();
    m_daemon = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_address},
                     {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")},
                     folder / "dbus.log");
    if (m_daemon < 0) return false;
    const auto start = Clock::now();
    while (msSince(start) < 10000 && !childExited(m_daemon)) {
      if (fs::exists(socket)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  const std::string &address() const { return m_address; }

 private:
  pid_t m_daemon = -1;
  std::string m_address;
};

struct Program {
  std::string label;
  fs::path path;
  std::vector<std::string> arguments;
};

class Runner {
 public:
  // An empty `busAddress` runs the programs without a session bus.
  Runner(PrivateDisplay &display, std::string busAddress, const Options &options)
      : m_display(display), m_busAddress(std::move(busAddress)), m_options(options) {}

  // One start of `program` with `home` as its home and data folder.
  std::optional<Sample> run(const Program &program, const fs::path &home) {
    fs::create_directories(home / "data");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
    m_display.drain();
    const auto start = Clock::now();
    std::vector<std::string> argv{program.path.string()};
    argv.insert(argv.end(), program.arguments.begin(), program.arguments.end());
    const pid_t pid = spawn(argv, environment(home), home / "output.log");
    if (pid < 0) return std::nullopt;
    std::optional<Sample> sample;
    if (m_display.waitForMap(pid, 30000, start)) {
      const double mapped = msSince(start);
      const double cpu = cpuMs(pid);
      std::this_thread::sleep_for(std::chrono::duration<double>(m_options.settleSeconds));
      const double rss = rssMiB(pid);
      if (rss > 0) sample = Sample{mapped, cpu, rss};
    }
    stopGroup(pid);
    if (!sample)
      std::fprintf(stderr, "%s did not map a window and stay up; see %s\n", program.label.c_str(),
                   (home / "output.log").c_str());
    return sample;
  }

 private:
  std::vector<std::string> environment(const fs::path &home) const {
    static const std::vector<std::string> replaced = {
        "DISPLAY",       "HOME",           "TAVEMO_HOME",     "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
        "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
        "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
      const std::string entry(*e);
      const std::string key = entry.substr(0, entry.find('='));
      if (std::find(replaced.begin(), replaced.end(), key) == replaced.end()) env.push_back(entry);
    }
    env.push_back("DISPLAY=" + m_display.name());
    env.push_back("HOME=" + home.string());
    env.push_back("TAVEMO_HOME=" + (home / "data").string());
    env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    if (!m_busAddress.empty()) env.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    return env;
  }

  PrivateDisplay &m_display;
  std::string m_busAddress;
  const Options &m_options;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
  std::vector<double> ms;
  std::vector<double> cpu;
  std::vector<double> mib;
  void add(const Sample &s) {
    ms.push_back(s.mappedMs);
    cpu.push_back(s.cpuMs);
    mib.push_back(s.rssMiB);
  }
};

std::string spread(const std::vector<double> &v, const char *unit) {
  char text[96];
  std::snprintf(text, sizeof text, "%7.1f %s (%.1f-%.1f)", median(v), unit,
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  return text;
}

void printRow(const char *label, const Series &s) {
  if (s.ms.empty()) {
    std::printf("  %-8s  no runs\n", label);
    return;
  }
  std::printf("  %-8s  %-28s %-28s %s\n", label, spread(s.ms, "ms").c_str(), spread(s.cpu, "ms").c_str(),
              spread(s.mib, "MiB").c_str());
}

// Prints the medians and the ratios; false when a goal is missed. The goals
// are set against the empty dialog; the dialog that shows a line of text
// tells what text alone costs (the font system starts with the first text).
bool report(const char *title, const Series &tavemo, const Series &dialog, const Series &text,
            double settleSeconds) {
  std::printf("%s\n", title);
  std::printf("  %-8s  %-28s %-28s memory %g s later\n", "", "first window mapped",
              "processor time until then", settleSeconds);
  printRow("tavemo", tavemo);
  printRow("dialog", dialog);
  printRow("text", text);
  if (!text.ms.empty() && !tavemo.ms.empty())
    std::printf("  %-8s  %5.2f x                       %5.2f x                      %+6.1f MiB\n", "vs text",
                median(tavemo.ms) / median(text.ms), median(tavemo.cpu) / median(text.cpu),
                median(tavemo.mib) - median(text.mib));
  if (tavemo.ms.empty() || dialog.ms.empty()) return false;
  const double ratio = median(tavemo.ms) / median(dialog.ms);
  const double cpuRatio = median(tavemo.cpu) / median(dialog.cpu);
  const double extra = median(tavemo.mib) - median(dialog.mib);
  const bool timeOk = ratio <= 1.5;
  const bool memoryOk = extra <= 10.0;
  std::printf(
      "  %-8s  %5.2f x (goal 1.5: %-6s)      %5.2f x                      %+6.1f MiB (goal +10: %s)\n\n",
      "ratio", ratio, timeOk ? "met" : "missed", cpuRatio, extra, memoryOk ? "met" : "missed");
  return timeOk && memoryOk;
}

Options parse(int argc, char **argv) {
  Options o;
  if (const char *d = std::getenv("TAVEMO_BENCH_DISPLAY")) o.firstDisplay = std::atoi(d);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char *name) -> std::optional<std::string> {
      const std::string prefix = std::string(name) + "=";
      if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
      return std::nullopt;
    };
    if (auto v = value("--runs"))
      o.runs = std::max(1, std::atoi(v->c_str()));
    else if (auto v = value("--settle"))
      o.settleSeconds = std::max(0.0, std::atof(v->c_str()));
    else if (auto v = value("--display"))
      o.firstDisplay = std::atoi(v->c_str());
    else if (a == "--keep")
      o.keepHomes = true;
    else if (a == "--no-session-bus")
      o.sessionBus = false;
    else if (auto v = value("--benchmark_filter"))
      o.skip = !std::regex_search("Startup", std::regex(*v));
  }
  return o;
}

fs::path makeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "tavemo-startup-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

}  // namespace

int main(int argc, char **argv) {
  const Options options = parse(argc, argv);
  if (options.skip) return 0;
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  const Program tavemo{"tavemo", bin / "tavemo", {}};
  const Program dialog{"dialog", bin / "startup_emptydialog", {}};
  const Program text{"text", bin / "startup_emptydialog", {"--text"}};
  if (!fs::exists(tavemo.path) || !fs::exists(dialog.path)) {
    std::fprintf(stderr, "missing %s or %s\n", tavemo.path.c_str(), dialog.path.c_str());
    return 1;
  }
  const fs::path root = makeTempDir();
  if (root.empty()) return 1;

  int result = 1;
  {
    PrivateDisplay display;
    PrivateSessionBus bus;
    if (!display.start(options.firstDisplay, root / "xvfb.log")) {
      std::fprintf(stderr, "could not start Xvfb\n");
    } else if (options.sessionBus && !bus.start(root)) {
      std::fprintf(stderr, "could not start a session bus (dbus-daemon); see %s\n", (root / "dbus.log").c_str());
    } else {
      Runner runner(display, options.sessionBus ? bus.address() : std::string(), options);
      std::printf(
          "Start-up: %d runs each, in turn, Xvfb %s, %s, no window manager\n"
          "(dialog: an empty Qt dialog; text: the same dialog showing one line of text)\n\n",
          options.runs, display.name().c_str(), options.sessionBus ? "a session bus" : "no session bus");
      const Program *programs[] = {&tavemo, &dialog, &text};
      constexpr int kPrograms = 3;
      // One start of each first, so all find their libraries in the page cache.
      for (const Program *p : programs) runner.run(*p, root / ("warm-" + p->label));

      Series fresh[kPrograms], second[kPrograms];
      auto home = [&](int which, int i) { return root / (programs[which]->label + std::to_string(i)); };
      for (Series *series : {fresh, second}) {
        for (int i = 0; i < options.runs; ++i) {
          for (int k = 0; k < kPrograms; ++k) {
            const int which = (i + k) % kPrograms;  // each goes first in turn
            if (auto s = runner.run(*programs[which], home(which, i))) series[which].add(*s);
          }
        }
      }
      const bool freshOk = report("Fresh home", fresh[0], fresh[1], fresh[2], options.settleSeconds);
      const bool secondOk = report("Second start", second[0], second[1], second[2], options.settleSeconds);
      result = freshOk && secondOk ? 0 : 2;
    }
  }
  if (options.keepHomes)
    std::printf("homes kept in %s\n", root.c_str());
  else
    fs::remove_all(root);
  // A missed goal is reported above; only a run that could not measure fails.
  return result == 1 ? 1 : 0;
}
