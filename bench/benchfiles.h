#pragma once

// What the benchmarks that move a file beside a yardstick program share:
// the file's size, its bytes, the yardstick's start and the times of the
// runs, kept so each can be printed beside the other after the table.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <spawn.h>

#include <algorithm>
#include <string>
#include <vector>

extern char **environ;

namespace benchfiles {

// TAVEMO_BENCH_BYTES, or `fallback` when it is unset or not a size.
inline qint64 benchBytes(qint64 fallback) {
  bool ok = false;
  const qint64 n = qEnvironmentVariable("TAVEMO_BENCH_BYTES").toLongLong(&ok);
  return ok && n > 0 ? n : fallback;
}

// `size` bytes of noise (xorshift), which no coding along the way shrinks.
inline bool writeNoiseFile(const QString &path, qint64 size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray block(1 << 20, Qt::Uninitialized);
  quint32 x = 2463534242u;
  for (auto &c : block) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = char(x);
  }
  for (qint64 left = size; left > 0; left -= block.size())
    if (f.write(block.constData(), std::min<qint64>(left, block.size())) < 0) return false;
  return f.flush();
}

// Starts a program found on the PATH; -1 when it could not be started.
inline pid_t spawn(const QStringList &args) {
  std::vector<QByteArray> bytes;
  for (const QString &a : args) bytes.push_back(a.toLocal8Bit());
  std::vector<char *> argv;
  for (auto &b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Keeps the mean time of each run that ended well, in the order run.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  struct Timed {
    std::string function;  // the benchmark's function
    std::string name;      // with its arguments
    double seconds = 0;
  };

  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
        timed.push_back({r.run_name.function_name, r.run_name.function_name + '/' + r.run_name.args,
                         r.real_accumulated_time / double(r.iterations)});
    ConsoleReporter::ReportRuns(runs);
  }

  // The last run of `function`, or none.
  const Timed *find(const std::string &function) const {
    for (auto it = timed.rbegin(); it != timed.rend(); ++it)
      if (it->function == function) return &*it;
    return nullptr;
  }

  std::vector<Timed> timed;
};

}  // namespace benchfiles
