// A burst of table frames through the client as the program runs it: 3,000
// hands of nine frames each (27,000) written to the client's socket at once
// by a loopback server on a thread of its own, as a server process would be,
// then a ping, four times over on the same client.
// A client's figure is the frames per second up to the answer to each
// ping, the median of its four bursts. Clients with sounds on and with
// sounds off take turns (on, off, on, off ...), five of each: the on/off
// ratio of each pair is taken, and their median is reported with their
// spread beside the goal of 80%, and the median of the sounds-on clients
// beside the goal of 3,000. On a busy machine either figure swings with the
// load of the moment, so the machine's load is printed before and after,
// and a goal is judged only where the load left the client its processors
// and the figure held still across the clients (bench/burstverdict.h);
// otherwise the output says it was not judged, and why. The first sounds-on client also gives the threads
// started in its first burst and the memory when its first burst starts,
// when it is answered and when the last is: past the first burst (the
// media library loaded, the table's chat full) flat memory grows no more.
// The client runs on two processors, the last two the run may use, both
// kinds alike: a desktop's processors are shared with the member's other
// programs, and a client spread over a build machine's many would hide what
// its own threads cost it. The server's thread runs on any of them: on the
// client's UI thread its writes would add the same time to sounds on and
// off and pull their ratio towards one.
// The sounds go to a real audio sink: a PulseAudio server of the run's own
// with one null sink, so that Qt takes its whole way to a device, as on a
// member's desktop, instead of stopping early for want of one. As there, the
// server runs on any processor and logs nothing per stream: the client's
// pinning and a log line for each of the burst's streams would time the
// server, not the program. The table shows on an X display of the run's own
// (an Xvfb, on any processor too) with the pointer over it, as a member's
// table does: what a frame asks of the X server is timed too. What still
// differs from the real program is printed after the figures;
// bench/linkpartner.sh times the real program's same burst.
#include "connection/framesplitter.h"
#include "foundation/windows/pluginsoundplayer.h"
#include "poker/windows/game.h"
#include "support/scriptedserver.h"
#include "support/soundingclient.h"
#include "support/testhelpers.h"
#include "support/threadstarts.h"

#include "burstverdict.h"
#include "windowsbench.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using burstverdict::Spread;

constexpr int kHands = 3000;
constexpr int kFramesPerHand = 9;
constexpr double kGoalFramesPerSecond = 3000;
constexpr double kGoalOnVsOff = 0.8;
// The same burst again on the same client.
constexpr int kRounds = 4;

double residentMiB() {
  return double(statusBytes("VmRSS:")) / (1024.0 * 1024.0);
}

// The processors the run could use before the client was pinned.
std::vector<int> &startCpus() {
  static std::vector<int> cpus;
  return cpus;
}

// As taskset -c takes them: "0,1,2".
std::string cpuList(const std::vector<int> &cpus) {
  std::string list;
  for (int c : cpus) list += (list.empty() ? "" : ",") + std::to_string(c);
  return list;
}

// Pins the run to the last two of `cpus` (all of them where there are
// fewer) before any thread starts, so that every thread of the client stays
// there; the processors pinned to, or none where the pinning failed.
std::vector<int> pinClient(const std::vector<int> &cpus) {
  const std::vector<int> two(cpus.end() - std::min<std::ptrdiff_t>(2, std::ssize(cpus)), cpus.end());
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : two) CPU_SET(c, &set);
  if (two.empty() || sched_setaffinity(0, sizeof set, &set) != 0) return {};
  return two;
}

// The run's audio server: `pulseaudio` with a null sink as its one device,
// its socket in a folder of its own, named to the program in PULSE_SERVER.
// It ends by itself a few seconds after the program's connection closes,
// at the program's exit: stopped while Qt's audio client is still there, it
// would make that client fail its teardown.
class NullSink {
 public:
  NullSink() {
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    m_server.setProcessEnvironment(env);
    m_server.setStandardErrorFile(log());
    // taskset gives the server every processor back from the client's two.
    m_server.setProgram(QStringLiteral("taskset"));
    m_server.setArguments(
        {QStringLiteral("-c"), QString::fromStdString(cpuList(startCpus())), QStringLiteral("pulseaudio"),
         QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=%1").arg(kIdleSeconds),
         QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"), QStringLiteral("--log-level=notice"),
         QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
         QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=tavemo_bench")});
    qint64 pid = 0;
    if (!m_server.startDetached(&pid)) {
      m_error =
          QStringLiteral("pulseaudio did not start (scripts/setup installs it): ") + m_server.errorString();
      return;
    }
    // The server takes clients once its socket is there.
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(socket) && waited.elapsed() < 10000 && ::kill(pid_t(pid), 0) == 0)
      QThread::msleep(25);
    if (!QFileInfo::exists(socket)) {
      m_error = QStringLiteral("pulseaudio did not open its socket; see ") + log();
      return;
    }
    qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket));
  }
  NullSink(const NullSink &) = delete;
  NullSink &operator=(const NullSink &) = delete;

  QString error() const { return m_error; }
  // The streams the server has opened so far, or -1: the server numbers
  // them in order, so a probe stream's number is the count before it.
  int streams() const {
    QProcess probe;
    probe.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("-v")});
    QByteArray said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains("Stream successfully created") && waited.elapsed() < 10000 &&
           probe.state() != QProcess::NotRunning) {
      probe.waitForReadyRead(100);
      said += probe.readAllStandardError();
    }
    int number = -1;
    if (said.contains("Stream successfully created")) {
      QProcess list;
      list.start(QStringLiteral("pactl"),
                 {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
      list.waitForFinished();
      // The probe came last: the burst's last sound may still be there.
      for (const QByteArray &line : list.readAllStandardOutput().split('\n'))
        if (!line.isEmpty()) number = std::max(number, line.split('\t').first().toInt());
    }
    probe.kill();
    probe.waitForFinished();
    return number;
  }

 private:
  QString log() const { return m_dir.filePath(QStringLiteral("pulseaudio.log")); }

  // Long enough for the first sound to connect after the start.
  static constexpr int kIdleSeconds = 10;

  QTemporaryDir m_dir;
  QProcess m_server;
  QString m_error;
};

// The run's X display: an Xvfb that ends with the run, however it ends.
class OwnDisplay {
 public:
  OwnDisplay() {
    int pipe[2];
    if (::pipe(pipe) != 0) {
      m_error = "no pipe for Xvfb";
      return;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      ::close(pipe[0]);
      // Xvfb tells of every display it finds taken on its way.
      const int quiet = ::open("/dev/null", O_WRONLY);
      if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
      const std::string fd = std::to_string(pipe[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char *>(nullptr));
      _exit(127);
    }
    ::close(pipe[1]);
    if (pid < 0) {
      m_error = "could not start Xvfb";
      ::close(pipe[0]);
      return;
    }
    // Xvfb writes its display's number once it takes clients.
    std::string number;
    pollfd in{pipe[0], POLLIN, 0};
    char c = 0;
    while (::poll(&in, 1, 10000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe[0]);
    if (number.empty()) {
      m_error = "Xvfb did not start (scripts/setup installs it)";
      return;
    }
    m_name = ":" + number;
    qputenv("DISPLAY", QByteArray::fromStdString(m_name));
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  const std::string &name() const { return m_name; }
  const std::string &error() const { return m_error; }

 private:
  std::string m_name;
  std::string m_error;
};

// Started before the first sound, for the whole run.
std::unique_ptr<NullSink> &nullSinkSlot() {
  static std::unique_ptr<NullSink> sink;
  return sink;
}

NullSink &nullSink() {
  if (!nullSinkSlot()) nullSinkSlot() = std::make_unique<NullSink>();
  return *nullSinkSlot();
}

// The chat server as the client meets it: on loopback, its work on no
// thread of the client's. It runs on a thread of its own, on any of the
// run's processors, and takes one client; it writes what it is given in one
// write and counts the client's answers to pings.
class BurstServer {
 public:
  BurstServer() {
    m_home.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(&m_home, [this] { listen(); }, Qt::BlockingQueuedConnection);
  }
  ~BurstServer() {
    QThread *back = QThread::currentThread();
    QMetaObject::invokeMethod(
        &m_home,
        [this, back] {
          qDeleteAll(m_home.children());
          m_home.moveToThread(back);
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  BurstServer(const BurstServer &) = delete;
  BurstServer &operator=(const BurstServer &) = delete;

  quint16 port() const { return m_port; }
  bool hasClient() const { return m_connected; }
  int pingAnswers() const { return m_pings; }
  void send(const QByteArray &bytes) {
    QMetaObject::invokeMethod(&m_home, [this, bytes] {
      if (!m_client) return;
      m_client->write(bytes);
      m_client->flush();
    });
  }

 private:
  void listen() {
    // A new thread inherits the client's two processors; a server process
    // would have them all.
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : startCpus()) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
    auto *server = new QTcpServer(&m_home);
    if (!server->listen(QHostAddress::LocalHost, 0)) return;
    m_port = server->serverPort();
    QObject::connect(server, &QTcpServer::newConnection, &m_home, [this, server] {
      while (QTcpSocket *next = server->nextPendingConnection()) {
        m_client = next;
        m_splitter.reset();
        QObject::connect(next, &QTcpSocket::readyRead, &m_home, [this, next] { read(next); });
        m_connected = true;
      }
    });
  }
  void read(QTcpSocket *socket) {
    m_splitter.append(socket->readAll());
    ServerPacket p;
    while (m_splitter.next(p) == FrameSplitter::Status::Frame)
      if (p.type == 1 && p.subtype == 10) ++m_pings;
  }

  QThread m_thread;
  QObject m_home;  // lives on the server's thread, and its sockets with it
  QTcpSocket *m_client = nullptr;
  FrameSplitter m_splitter;
  quint16 m_port = 0;
  std::atomic<bool> m_connected = false;
  std::atomic<int> m_pings = 0;
};

// One member's client with the program's sounds.
struct Client : SoundingClient {
  Client() : SoundingClient(std::make_unique<PluginSoundPlayer>()) { session.PacketTag = 20; }
};

QByteArray fields(const QList<QByteArray> &parts) {
  return parts.join('\x01');
}

QByteArray card(int n) {
  return QByteArray::number(n % 52 + 1);
}

// A hand as the server sends it to a seated member: the deal, a raise and a
// call, the flop, turn and river, the pot and the winner.
QByteArray hand(int i) {
  const QByteArray t = "Table1";
  QByteArray out;
  out += ScriptedServer::frame(7, 11, t);
  out += ScriptedServer::frame(7, 6, fields({t, card(i), card(i + 1), "0", "1"}));
  out += ScriptedServer::frame(7, 9, fields({t, "20", "Bob", "Raise"}));
  out += ScriptedServer::frame(7, 9, fields({t, "20", "Me", "Call"}));
  out += ScriptedServer::frame(7, 7, fields({t, "1", card(i + 2), card(i + 3), card(i + 4)}));
  out += ScriptedServer::frame(7, 7, fields({t, "2", card(i + 5)}));
  out += ScriptedServer::frame(7, 7, fields({t, "3", card(i + 6)}));
  out += ScriptedServer::frame(7, 8, fields({t, "40"}));
  out += ScriptedServer::frame(7, 14, fields({t, "Bob wins 40 with a pair"}));
  return out;
}

bool waitFor(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

struct Burst {
  double seconds = 0;  // the median burst
  int threads = 0;
  double startMiB = 0;
  double firstMiB = 0;  // after the first burst
  double endMiB = 0;    // after the last round
  QString error;
};

// The burst into a fresh client, its table open.
Burst burst(bool sounds) {
  Burst out;
  Client client;
  if (!sounds) client.settings.setCheck(&ChatSettings::Play, 0);
  BurstServer server;
  if (server.port() == 0) return {.error = QStringLiteral("the server could not listen")};
  client.net->connection.connectToServer(QStringLiteral("127.0.0.1"), server.port());
  if (!waitFor([&] { return server.hasClient(); }, 5000))
    return {.error = QStringLiteral("the client did not connect")};
  server.send(ScriptedServer::frame(7, 1, fields(SoundingClient::tableWithBob())));
  if (!waitFor([&] { return !client.windows->loadedTables().isEmpty(); }, 5000))
    return {.error = QStringLiteral("no table window")};
  // The pointer over the table, as the member's is while he plays.
  QWidget *table = client.windows->loadedTables().first();
  if (!waitFor(
          [&] { return table->isVisible() && table->windowHandle() && table->windowHandle()->isExposed(); },
          5000))
    return {.error = QStringLiteral("the table never showed")};
  QCursor::setPos(table->mapToGlobal(table->rect().center()));
  if (!waitFor([&] { return table->underMouse(); }, 5000))
    return {.error = QStringLiteral("the pointer never came over the table")};
  QByteArray bytes;
  for (int i = 0; i < kHands; ++i) bytes += hand(i);
  bytes += ScriptedServer::frame(1, 10, "Ping");

  out.startMiB = residentMiB();
  const int threads = threadStarts();
  std::vector<double> seconds;
  for (int round = 1; round <= kRounds; ++round) {
    QElapsedTimer clock;
    clock.start();
    server.send(bytes);
    if (!waitFor([&] { return server.pingAnswers() >= round; }, 600000))
      return {.error = QStringLiteral("no answer to the ping")};
    seconds.push_back(clock.nsecsElapsed() / 1e9);
    if (round == 1) {
      out.threads = threadStarts() - threads;
      out.firstMiB = residentMiB();
    }
  }
  std::sort(seconds.begin(), seconds.end());
  out.seconds = (seconds[(kRounds - 1) / 2] + seconds[kRounds / 2]) / 2;
  out.endMiB = residentMiB();
  return out;
}

// Clients of each kind, by turns: on, off, on, off ...
constexpr int kPairs = 5;
// The machine's load over the last minute, or -1 where it cannot be read.
double loadNow() {
  double load = -1;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// What the run found, for the lines after the table.
struct Summary {
  std::vector<double> on, off, ratios;  // frames a second; each pair's on/off
  double loadBefore = -1, loadAfter = -1;
};
Summary &summary() {
  static Summary s;
  return s;
}

void BM_TableBurst(benchmark::State &state) {
  if (!nullSink().error().isEmpty()) {
    state.SkipWithError(qPrintable(nullSink().error()));
    return;
  }
  constexpr double frames = kHands * kFramesPerHand;
  for (auto _ : state) {
    Summary s;
    s.loadBefore = loadNow();
    Burst first;
    int streams = -1;
    for (int pair = 0; pair < kPairs; ++pair) {
      const int streamsBefore = pair == 0 ? nullSink().streams() : -1;
      const Burst on = burst(true);
      if (pair == 0) {
        const int streamsAfter = nullSink().streams();
        // Less the probe of the count before; -1 where a count failed.
        streams = streamsBefore < 0 || streamsAfter < 0 ? -1 : streamsAfter - streamsBefore - 1;
        first = on;
      }
      const Burst off = burst(false);
      for (const Burst *b : {&on, &off}) {
        if (!b->error.isEmpty()) {
          state.SkipWithError(qPrintable(b->error));
          return;
        }
      }
      s.on.push_back(frames / on.seconds);
      s.off.push_back(frames / off.seconds);
      s.ratios.push_back(off.seconds / on.seconds);
    }
    s.loadAfter = loadNow();
    const Spread on(s.on), ratio(s.ratios);
    state.SetIterationTime(frames / on.median);
    state.counters["frames_per_s"] = on.median;
    state.counters["goal_frames_per_s"] = kGoalFramesPerSecond;
    state.counters["sounds_off_frames_per_s"] = Spread(s.off).median;
    state.counters["on_vs_off"] = ratio.median;
    state.counters["on_vs_off_least"] = ratio.least;
    state.counters["on_vs_off_most"] = ratio.most;
    state.counters["load_before"] = s.loadBefore;
    state.counters["load_after"] = s.loadAfter;
    state.counters["threads_started"] = first.threads;
    // The streams of every round of the first client with sounds on: each
    // file starts once in a turn of the client's event loop, and a turn ends
    // with its last sound.
    state.counters["sounds_through_sink"] = streams;
    state.counters["rss_start_MiB"] = first.startMiB;
    state.counters["rss_first_burst_MiB"] = first.firstMiB;
    state.counters["rss_end_MiB"] = first.endMiB;
    summary() = s;
  }
}

// Timed: the median client with sounds on, its median burst up to the
// answer to its ping.
BENCHMARK(BM_TableBurst)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void printSummary(const Summary &s) {
  if (s.ratios.empty()) return;
  const int cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  const Spread on(s.on), off(s.off), ratio(s.ratios);
  const auto verdict = [&](const Spread &figure, bool met) {
    return burstverdict::verdict({s.loadBefore, s.loadAfter, cpus}, figure, met);
  };
  std::printf(
      "\n%d hands in one write, painted on X with the pointer over the table, the client pinned; "
      "%d clients with sounds on and %d with sounds off by turns; the machine's load %.1f before, %.1f "
      "after, on %d processors:\n"
      "  sounds on:  median %.0f frames/s (clients %.0f to %.0f; goal >= %.0f, %s)\n"
      "  sounds off: median %.0f frames/s (clients %.0f to %.0f)\n"
      "  on as a share of off, each pair: median %.0f%% (pairs %.0f%% to %.0f%%; goal >= %.0f%%, %s)\n",
      kHands, kPairs, kPairs, s.loadBefore, s.loadAfter, cpus, on.median, on.least, on.most,
      kGoalFramesPerSecond, verdict(on, on.median >= kGoalFramesPerSecond).c_str(), off.median, off.least,
      off.most, 100 * ratio.median, 100 * ratio.least, 100 * ratio.most, 100 * kGoalOnVsOff,
      verdict(ratio, ratio.median >= kGoalOnVsOff).c_str());
  std::printf(
      "  unlike the real program: the server here is a thread of the client's process (on any "
      "processor, off its UI thread), not a process of its own; no window manager; the client "
      "pinned to two processors, where the program takes any; its main window made but not shown, and "
      "no sign-on. The real program's figures: tests/x11/withdesktop.sh bench/linkpartner.sh --sounds "
      "on (or off) -- --table-burst %d\n",
      kHands);
}

}  // namespace

int main(int argc, char **argv) {
  const OwnDisplay display;
  if (!display.error().empty()) {
    std::fprintf(stderr, "tableburst_bench: %s\n", display.error().c_str());
    return 1;
  }
  // After Xvfb's start: the X server, like the audio server, keeps every
  // processor.
  startCpus() = allowedCpus();
  const std::vector<int> pinned = pinClient(startCpus());
  if (pinned.empty()) {
    std::fprintf(stderr, "tableburst_bench: could not pin the client to processors of %s\n",
                 cpuList(startCpus()).c_str());
    return 1;
  }
  std::printf(
      "Table burst on the X display %s (Xvfb); the client pinned to processors %s of %s, "
      "sounds on and off alike; the X and audio servers on any of them\n",
      display.name().c_str(), cpuList(pinned).c_str(), cpuList(startCpus()).c_str());
  RunWindowBenchmarks(argc, argv);
  printSummary(summary());
  // Qt's PulseAudio client can fail its own teardown at the program's exit
  // (an assertion of the audio library aborts): the figures are out by
  // then, so the program ends without that teardown.
  nullSinkSlot().reset();
  std::fflush(nullptr);
  std::_Exit(0);
}
