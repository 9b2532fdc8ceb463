// The new installer's download, as the program makes it (InstallerDownload
// through the network library), beside `curl -o` fetching the same file
// from the same local server: 120 MiB of random bytes (TAVEMO_BENCH_BYTES
// to change it) served over loopback by this program run again with
// "--serve <file>", one connection at a time, the body sent with sendfile.
// Judged by what the member waits for, the file synced to disk and in
// place, beside curl's file synced the same way; the time to the last byte
// written (curl's exit) is printed beside, and the longest the event loop
// went without a turn while the file came in.
#include "foundation/installerdownload.h"

#include "benchfiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchfiles::spawn;

// The server: answers every GET with the whole file, then closes. Prints
// "port <n>" once it listens.
int serve(const QString &path) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      ::listen(listener, 16) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    return 1;
  std::printf("port %u\n", unsigned(ntohs(address.sin_port)));
  std::fflush(stdout);
  const QByteArray file = QFile::encodeName(path);
  for (;;) {
    const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, size_t(n));
    }
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0) {
      const std::string head =
          "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
          std::to_string(info.st_size) + "\r\nConnection: close\r\n\r\n";
      if (::write(c, head.data(), head.size()) == ssize_t(head.size())) {
        off_t offset = 0;
        while (offset<info.st_size && ::sendfile(c, fd, &offset, size_t(info.st_size - offset))> 0) {
        }
      }
    }
    if (fd >= 0) ::close(fd);
    ::shutdown(c, SHUT_WR);
    while (::read(c, buffer, sizeof buffer) > 0) {
    }
    ::close(c);
  }
}

// Waits for the file's bytes to reach the disk.
bool syncFile(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  return synced;
}

struct Source {
  QTemporaryDir dir;
  QString path;
  qint64 size = 0;
  QProcess server;
  quint16 port = 0;

  Source() {
    size = benchfiles::benchBytes(qint64(120) << 20);
    path = dir.filePath(QStringLiteral("setup.exe"));
    // On disk before either side runs, so that neither side's sync waits
    // for its writeback.
    if (!benchfiles::writeNoiseFile(path, size) || !syncFile(path)) return;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), path});
    if (!server.waitForReadyRead(10000)) return;
    const QByteArray said = server.readLine();
    if (said.startsWith("port ")) port = quint16(said.mid(5).trimmed().toUInt());
  }
  ~Source() {
    server.kill();
    server.waitForFinished(5000);
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1/setup.exe").arg(port); }
};

Source &source() {
  static Source s;
  return s;
}

// What the runs measured beside their time: the installer's longest wait
// for a turn while the bytes came in, and in all; the mean time of each
// side to its last byte written.
double longestComingMs = 0;
double longestGapMs = 0;
double installerLastByteSeconds = 0;
double curlLastByteSeconds = 0;

void BM_Installer(benchmark::State &state) {
  Source &src = source();
  if (!src.port) {
    state.SkipWithError("the local server did not start");
    return;
  }
  for (auto _ : state) {
    QTemporaryDir folder(QFileInfo(src.path).absolutePath() + QStringLiteral("/in-XXXXXX"));
    const QString target = folder.filePath(QStringLiteral("tavemo_install.exe"));
    InstallerDownload download;
    QEventLoop loop;
    QElapsedTimer clock;
    double lastByte = 0;
    qint64 longest = 0, longestComing = -1;
    QElapsedTimer sinceTurn;
    QObject::connect(&download, &InstallerDownload::progress, [&](qint64 received, qint64 total) {
      if (total > 0 && received == total && lastByte == 0) {
        lastByte = clock.nsecsElapsed() / 1e9;
        longestComing = std::max(longest, sinceTurn.elapsed());
      }
    });
    QObject::connect(&download, &InstallerDownload::stateChanged, [&] {
      if (!download.isRunning()) loop.quit();
    });
    // Counts every turn of the event loop while the file comes in, and
    // while it is synced and put in place.
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] { longest = std::max(longest, sinceTurn.restart()); });
    clock.start();
    sinceTurn.start();
    turns.start();
    download.start(src.url(), target);
    if (download.isRunning()) loop.exec();
    const double inPlace = clock.nsecsElapsed() / 1e9;
    turns.stop();
    if (download.state() != InstallerDownload::State::Complete || QFileInfo(target).size() != src.size) {
      state.SkipWithError(("the file did not arrive whole: " + download.failureText()).toStdString().c_str());
      return;
    }
    longest = std::max(longest, sinceTurn.elapsed());
    state.SetIterationTime(inPlace);
    state.counters["last_byte_s"] = lastByte;
    state.counters["gap_coming_ms"] = double(longestComing);
    state.counters["gap_all_ms"] = double(longest);
    longestComingMs = std::max(longestComingMs, double(longestComing));
    longestGapMs = std::max(longestGapMs, double(longest));
    installerLastByteSeconds += lastByte / double(state.max_iterations);
  }
  state.SetBytesProcessed(state.iterations() * src.size);
}

void BM_CurlTool(benchmark::State &state) {
  Source &src = source();
  if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
    std::fprintf(stderr, "curl is not installed: no yardstick (apt-get install curl)\n");
    state.SkipWithError("curl is not installed");
    return;
  }
  if (!src.port) {
    state.SkipWithError("the local server did not start");
    return;
  }
  for (auto _ : state) {
    QTemporaryDir folder(QFileInfo(src.path).absolutePath() + QStringLiteral("/in-XXXXXX"));
    const QString target = folder.filePath(QStringLiteral("copy.exe"));
    QElapsedTimer clock;
    clock.start();
    const pid_t curl = spawn({"curl", "-s", "-o", target, src.url()});
    int status = 0;
    waitpid(curl, &status, 0);
    const double exited = clock.nsecsElapsed() / 1e9;
    if (curl < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || QFileInfo(target).size() != src.size) {
      state.SkipWithError("curl did not fetch the file whole");
      return;
    }
    // curl does not sync what it wrote: the yardstick does, as the
    // installer's download does before its file is in place.
    const bool synced = syncFile(target);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!synced) {
      state.SkipWithError("curl's file could not be synced");
      return;
    }
    state.SetIterationTime(seconds);
    state.counters["last_byte_s"] = exited;
    curlLastByteSeconds += exited / double(state.max_iterations);
  }
  state.SetBytesProcessed(state.iterations() * src.size);
}

// Each side three times, one after the other, so both see the same machine.
BENCHMARK(BM_CurlTool)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Installer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--serve") return serve(QString::fromLocal8Bit(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchfiles::TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto *installer = reporter.find("BM_Installer");
  const auto *curl = reporter.find("BM_CurlTool");
  if (!installer || !curl) return 1;
  const double mib = double(source().size) / (1 << 20);
  const double share = curl->seconds / installer->seconds;
  double load = -1;
  getloadavg(&load, 1);
  const double bytes = double(source().size);
  std::printf(
      "\nThe installer's download of %.0f MiB beside curl -o from the same local server (load %.1f):\n"
      "  with the file synced to disk and in place: installer %.0f MB/s (%.3f s), "
      "curl -o then fsync %.0f MB/s (%.3f s)\n"
      "  to the last byte written: installer %.0f MB/s (%.3f s), curl -o %.0f MB/s (%.3f s, "
      "the program started and ended)\n"
      "  the installer at %.0f%% of curl's throughput to the file in place (goal >= 70%%): %s; "
      "%.0f%% to the last byte\n"
      "  the event loop's longest wait for a turn: %.0f ms while the bytes came in, %.0f ms in all "
      "(the sync included)\n",
      mib, load, bytes / installer->seconds / 1e6, installer->seconds, bytes / curl->seconds / 1e6,
      curl->seconds, bytes / installerLastByteSeconds / 1e6, installerLastByteSeconds,
      bytes / curlLastByteSeconds / 1e6, curlLastByteSeconds, 100 * share,
      share >= 0.7 ? "goal met" : "goal MISSED", 100 * curlLastByteSeconds / installerLastByteSeconds,
      longestComingMs, longestGapMs);
  return 0;
}
