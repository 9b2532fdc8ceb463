// One file of 1 GiB (TAVEMO_BENCH_BYTES to change it) over a direct link on
// loopback, between two DirectConnections in two processes, beside socat
// moving the same bytes from file to file. Reports MB/s, the receiving
// process's peak memory and its event loop's longest turn, in wall time and
// in the thread's processor time. The receiver is this program run again
// with "--receive <folder>".
#include "directconnect/directconnection.h"
#include "directconnect/filesender.h"
#include "directconnect/peersocket.h"
#include "directconnect/toolbarlook.h"

#include "benchfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchfiles::spawn;

// The process's peak resident memory, in KiB.
qint64 peakKiB() {
  // The kernel's line reads like "VmHWM:   52224 kB": dropping the six characters of the label,
  // trimming and taking the first word leaves 52224. An unreadable file or a missing line gives
  // -1.
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

// Both ends get the same environment, differing in nick, folder and what happens to outgoing
// messages. No server is involved: serverConnected always answers true, and SendPacket goes to the
// caller's function.
DirectEnv envFor(const QString &nick, const QString &folder, std::function<void(const OutMessage &)> send) {
  DirectEnv env;
  env.serverConnected = [] { return true; };
  env.SendPacket = std::move(send);
  env.myNick = [nick] { return nick; };
  env.options = [] {
    LinkOptions o;
    o.lowerRange = o.upperRange = QStringLiteral("0");
    // The cast comes before the shift because 8 << 30 does not fit in an int.
    o.maxReceiveBytes = qint64(8) << 30;
    return o;
  };
  env.downloadFolder = folder;
  return env;
}

// Counts the calling thread only, so two readings can be subtracted only when both come from the
// same thread. 2 s and 500,000,000 ns give 2500.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest time between two turns of the event loop, from its making.
struct TurnWatch {
  // The timeout handler keeps a pointer to this object, so a TurnWatch must stay where it was
  // built; receive() holds it through a unique_ptr.
  QTimer timer;
  QElapsedTimer wall;
  double cpu = threadCpuMs();
  double longestWallMs = 0;
  double longestCpuMs = 0;

  TurnWatch() {
    // The 1 ms interval is also the floor: an idle loop still shows gaps of about that length.
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const double now = threadCpuMs();
      // Two ticks 12 ms apart that used 3 ms of processor time give 12 and 3. The two maxima are
      // kept apart and may come from different turns.
      longestWallMs = std::max(longestWallMs, wall.nsecsElapsed() / 1e6);
      longestCpuMs = std::max(longestCpuMs, now - cpu);
      wall.restart();
      cpu = now;
    });
    wall.start();
    timer.start();
  }
};

// The receiving member: asks for the link, takes the sender's connection,
// says "port <n>" when it listens and "done <peak KiB> <longest turn, wall
// ms> <longest turn, processor ms>" once the file is stored.
int receive(const QString &folder) {
  std::unique_ptr<TurnWatch> turns;
  DirectConnection link(QStringLiteral("sender"),
                        envFor(QStringLiteral("receiver"), folder, [](const OutMessage &m) {
                          // The port is whatever follows the last colon, so a payload ending in
                          // ":1:4000" prints "port 4000". The flush matters because stdout is a
                          // pipe here and the parent waits for this line before it connects.
                          const QByteArray p = m.payload;
                          if (p.contains(":1:")) {
                            std::printf("port %s\n", p.mid(p.lastIndexOf(':') + 1).constData());
                            std::fflush(stdout);
                          }
                        }));
  // The steps are driven by the text of the lines the link adds, so a change to those words stops
  // the benchmark from advancing. The watch starts at "Established", which keeps the link's setup
  // out of the longest turn; -1.0 is reported if it never started.
  QObject::connect(&link, &DirectConnection::lineAdded, [&](const PmLine &line) {
    if (line.html.contains(QStringLiteral("Requesting"))) link.ShowPeerAccepting(QStringLiteral("127.0.0.1"));
    if (line.html.contains(QStringLiteral("Established"))) turns = std::make_unique<TurnWatch>();
    if (!line.filePath.isEmpty()) {
      std::printf("done %lld %.1f %.1f\n", peakKiB(), turns ? turns->longestWallMs : -1.0,
                  turns ? turns->longestCpuMs : -1.0);
      std::fflush(stdout);
      QCoreApplication::exit(0);
    }
    // The parent's wait also ends on "failed", so a broken transfer does not hold it for the full
    // ten minutes.
    if (line.html.contains(QStringLiteral("Failure")) || line.html.contains(QStringLiteral("Lost"))) {
      std::printf("failed %s\n", qPrintable(line.html));
      std::fflush(stdout);
      QCoreApplication::exit(1);
    }
  });
  // Deferred until the event loop runs, because QCoreApplication::exit has no effect before exec
  // has started.
  QTimer::singleShot(0, &link, [&] { link.LinkClick(); });
  return QCoreApplication::exec();
}

// Owns the file both benchmarks send; the temporary folder removes it when this object is
// destroyed.
struct Source {
  QTemporaryDir dir;
  QString path;
  qint64 size = 0;

  Source() {
    size = benchfiles::benchBytes(qint64(1) << 30);
    path = dir.filePath(QStringLiteral("source.bin"));
    benchfiles::writeNoiseFile(path, size);
  }
};

// Built on first use and then shared, so the process started with --receive never writes a source
// file of its own.
Source &source() {
  static Source s;
  return s;
}

// Runs a nested event loop, so sockets and process output keep moving while it checks the
// condition about every millisecond. The condition is asked once more at the end, which tells
// success from a timeout; it must therefore be harmless to call repeatedly.
bool waitFor(const std::function<bool()> &done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done() || t.elapsed() > timeoutMs) loop.quit();
  });
  poll.start(1);
  if (!done()) loop.exec();
  return done();
}

// Starts the receiver, reads its port, brings the link up, and times only the transfer.
void BM_DirectLink(benchmark::State &state) {
  Source &src = source();
  for (auto _ : state) {
    QTemporaryDir inbox;
    QProcess receiver;
    receiver.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--receive"), inbox.path()});
    QByteArray said;
    QObject::connect(&receiver, &QProcess::readyReadStandardOutput,
                     [&] { said += receiver.readAllStandardOutput(); });
    // Waiting for the newline ensures the port number is complete. In "port 40123\n" the newline
    // is at 10, so five characters are taken from position 5.
    if (!waitFor([&] { return said.contains('\n'); }, 10000) || !said.startsWith("port ")) {
      state.SkipWithError("the receiving process did not start listening");
      return;
    }
    const QByteArray port = said.mid(5, said.indexOf('\n') - 5);

    // The sender's own messages are dropped: the receiver's address is handed over directly
    // through ShowOffer.
    DirectConnection sender(QStringLiteral("receiver"),
                            envFor(QStringLiteral("sender"), inbox.path(), [](const OutMessage &) {}));
    sender.sender()->setChunkSize(state.range(0));
    sender.ShowOffer(QStringLiteral("127.0.0.1:") + QString::fromLatin1(port));
    sender.LinkClick();
    if (!waitFor([&] { return sender.linkState() == LinkState::Close; }, 10000)) {
      state.SkipWithError("the link did not come up");
      return;
    }
    // Started once the link is up, so process start and connection setup are not timed. It stops
    // when the receiver's report is seen, not when the last byte is sent.
    QElapsedTimer clock;
    clock.start();
    sender.GoForIt(src.path);
    const bool done = waitFor([&] { return said.contains("done ") || said.contains("failed"); }, 600000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    receiver.waitForFinished(10000);
    const qsizetype at = said.indexOf("done ");
    // A timeout, a "failed" report and a file of the wrong size all end here, before any time is
    // recorded.
    if (!done || at < 0 || QFileInfo(inbox.filePath(QStringLiteral("source.bin"))).size() != src.size) {
      state.SkipWithError("the file did not arrive whole");
      return;
    }
    state.SetIterationTime(seconds);
    // "done 52224 3.1 2.0" splits into three figures, the first becoming 51 MiB.
    const QList<QByteArray> figures = said.mid(at + 5).trimmed().split(' ');
    state.counters["receiver_peak_MiB"] = figures.value(0).toDouble() / 1024.0;
    state.counters["longest_turn_ms"] = figures.value(1).toDouble();
    state.counters["longest_turn_cpu_ms"] = figures.value(2).toDouble();
  }
  state.SetBytesProcessed(state.iterations() * src.size);
}

// Times two socat processes from before they are spawned until both have exited, so their start-up
// is included.
void BM_Socat(benchmark::State &state) {
  Source &src = source();
  if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) {
    std::fprintf(stderr, "socat is not installed: no baseline (apt-get install socat)\n");
    state.SkipWithError("socat is not installed");
    return;
  }
  for (auto _ : state) {
    QTemporaryDir inbox;
    quint16 port = 0;
    {
      // Port 0 lets the system choose a free port; the inner scope closes the probe so that socat
      // can bind the same number.
      QTcpServer probe;
      probe.listen(QHostAddress::LocalHost, 0);
      port = probe.serverPort();
    }
    const QString target = inbox.filePath(QStringLiteral("copy.bin"));
    QElapsedTimer clock;
    clock.start();
    const QString block = QString::number(state.range(0));
    const pid_t in =
        spawn({"socat", "-u", "-b", block, QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
               "CREATE:" + target});
    // The listener may not be ready yet, so the connecting side retries every 0.01 s, up to 500
    // times, about 5 s.
    const pid_t out = spawn({"socat", "-u", "-b", block, "FILE:" + src.path,
                             QStringLiteral("TCP:127.0.0.1:%1,retry=500,interval=0.01").arg(port)});
    int status = 0;
    rusage outUse{}, inUse{};
    // wait4 returns each child's own resource use, and only the receiving one's peak is reported.
    // Linux gives ru_maxrss in KiB, hence the division.
    wait4(out, &status, 0, &outUse);
    wait4(in, &status, 0, &inUse);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (QFileInfo(target).size() != src.size) {
      state.SkipWithError("socat did not copy the file whole");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["receiver_peak_MiB"] = inUse.ru_maxrss / 1024.0;
  }
  state.SetBytesProcessed(state.iterations() * src.size);
}

// The chunk size of each hand-over: 2048 bytes, and the default; socat
// with its default block and with a large one.
BENCHMARK(BM_DirectLink)
    ->Arg(2048)
    ->Arg(FileSender::kDefaultChunk)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Socat)
    ->Arg(8192)
    ->Arg(128 * 1024)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The receiver role is settled before the benchmark library sees the arguments, so the child
// process runs no benchmarks.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--receive") return receive(QString::fromLocal8Bit(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchfiles::TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto isSocat = [](const std::string &name) { return name.rfind("BM_Socat", 0) == 0; };
  std::printf("\nThe file over a direct link, its time beside socat's moving the same bytes:\n");
  // Each direct link row is set against every socat row: 1.5 s beside 1.0 s prints 1.50x, so above
  // one means slower than socat.
  for (const auto &[function, name, seconds] : reporter.timed) {
    if (isSocat(name)) continue;
    std::printf("  %s: %.2f s", name.c_str(), seconds);
    for (const auto &socat : reporter.timed)
      if (isSocat(socat.name))
        std::printf("; %.2fx %s (%.2f s)", seconds / socat.seconds, socat.name.c_str(), socat.seconds);
    std::printf("\n");
  }
  return 0;
}
