// Frames and bytes per second through FrameSplitter, beside a memcpy of the
// same bytes: a short stream that stays in cache, a 64 MiB stream, and the
// cost per frame with more or fewer frames buffered.
#include "connection/framesplitter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kLongStream = 64 * 1024 * 1024;

QByteArray streamOf(int payloadSize, qsizetype frames) {
  const QByteArray one = *BuildServerPacket(QByteArray(payloadSize, 'x'), 2, 7);
  QByteArray s;
  s.reserve(one.size() * frames);
  for (qsizetype i = 0; i < frames; ++i) s += one;
  return s;
}

// Frames of the given payload, or as many as fill about 64 MiB when
// `frames` is 0. Built once per shape.
const QByteArray &cachedStream(int payloadSize, qsizetype frames) {
  static std::map<std::pair<int, qsizetype>, QByteArray> made;
  QByteArray &s = made[{payloadSize, frames}];
  if (s.isEmpty())
    s = streamOf(payloadSize, frames ? frames : kLongStream / (payloadSize + frame::kHeaderSize));
  return s;
}

// Arrivals of about one socket read each, as the data handler sees them.
constexpr qsizetype kArrival = 16 * 1024;

// What the data handler does: each arrival read into the splitter, then
// every whole frame handed on.
void BM_Splitter(benchmark::State &state) {
  const QByteArray &stream = cachedStream(int(state.range(0)), state.range(1));
  qsizetype frames = 0;
  for (auto _ : state) {
    FrameSplitter s;
    FrameSplitter::Frame f;
    qsizetype taken = 0, sum = 0;
    for (qsizetype at = 0; at < stream.size(); at += kArrival) {
      const qsizetype n = std::min(kArrival, stream.size() - at);
      std::memcpy(s.appendSpace(n), stream.constData() + at, std::size_t(n));
      s.commit(n);
      while (s.next(f) == FrameSplitter::Status::Frame) {
        ++taken;
        sum += f.payload().size() + f.subtype();
      }
    }
    benchmark::DoNotOptimize(sum);
    frames = taken;
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.SetBytesProcessed(state.iterations() * stream.size());
}

void BM_Memcpy(benchmark::State &state) {
  const QByteArray &stream = cachedStream(int(state.range(0)), state.range(1));
  const qsizetype frames = stream.size() / (state.range(0) + frame::kHeaderSize);
  std::vector<char> dst(std::size_t(stream.size()));
  for (auto _ : state) {
    std::memcpy(dst.data(), stream.constData(), std::size_t(stream.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.SetBytesProcessed(state.iterations() * stream.size());
}

// All frames buffered first, then taken: the cost per frame must not grow
// with how many wait behind it. The splitter keeps its buffer from one
// round to the next, as on an open connection.
void BM_SplitterBuffered(benchmark::State &state) {
  const int payload = int(state.range(0));
  const qsizetype frames = state.range(1);
  const QByteArray &stream = cachedStream(payload, frames);
  FrameSplitter s;
  for (auto _ : state) {
    s.append(stream);
    FrameSplitter::Frame f;
    qsizetype sum = 0;
    while (s.next(f) == FrameSplitter::Status::Frame) sum += f.payload().size();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

// One splitter for the whole run, as on a connection that stays open: the
// steady state, with no start-up allocation in the figure.
void BM_SplitterSteady(benchmark::State &state) {
  const QByteArray &stream = cachedStream(int(state.range(0)), state.range(1));
  FrameSplitter s;
  FrameSplitter::Frame f;
  qsizetype frames = 0, sum = 0;
  for (auto _ : state) {
    qsizetype taken = 0;
    for (qsizetype at = 0; at < stream.size(); at += kArrival) {
      s.append(QByteArrayView(stream).sliced(at, std::min(kArrival, stream.size() - at)));
      while (s.next(f) == FrameSplitter::Status::Frame) {
        ++taken;
        sum += f.payload().size();
      }
    }
    frames = taken;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * frames);
  state.SetBytesProcessed(state.iterations() * stream.size());
}

BENCHMARK(BM_Splitter)->Args({20, 20000})->Args({65536, 64})->Name("splitter");
BENCHMARK(BM_Memcpy)->Args({20, 20000})->Args({65536, 64})->Name("memcpy");
BENCHMARK(BM_Splitter)
    ->Args({20, 0})
    ->Args({65536, 0})
    ->Name("splitter_64MiB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Args({20, 0})->Args({65536, 0})->Name("memcpy_64MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitterSteady)
    ->Args({20, 0})
    ->Args({65536, 0})
    ->Name("steady_64MiB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitterBuffered)
    ->Args({20, 100})
    ->Args({20, 10000})
    ->Args({20, 1000000})
    ->Args({65536, 4})
    ->Args({65536, 64})
    ->Args({65536, 512})
    ->Name("splitter_buffered");
BENCHMARK(BM_Memcpy)
    ->Args({20, 100})
    ->Args({20, 10000})
    ->Args({20, 1000000})
    ->Args({65536, 4})
    ->Args({65536, 64})
    ->Args({65536, 512})
    ->Name("memcpy_buffered");

// Keeps the time and the frames per second of each run so the ratios can be
// printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      order.push_back(r.benchmark_name());
      seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
      const auto items = r.counters.find("items_per_second");
      if (items != r.counters.end()) rate[r.benchmark_name()] = items->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::vector<std::string> order;
  std::map<std::string, double> seconds;
  std::map<std::string, double> rate;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto &t = reporter.seconds;
  const auto &rate = reporter.rate;
  auto line = [&](const std::string &a, const std::string &b) {
    if (!t.count(a) || !t.count(b) || t.at(a) <= 0) return;
    std::printf("%-28s %6.0f%% of memcpy speed  %9.1f M frames/s\n", a.c_str(), 100.0 * t.at(b) / t.at(a),
                rate.count(a) ? rate.at(a) / 1e6 : 0.0);
  };
  std::printf(
      "\nsplitter beside a memcpy of the same bytes (goals: 64 KiB frames >= 80%%, "
      "20-byte frames >= 100 M/s):\n");
  line("splitter/20/20000", "memcpy/20/20000");
  line("splitter/65536/64", "memcpy/65536/64");
  line("splitter_64MiB/20/0", "memcpy_64MiB/20/0");
  line("splitter_64MiB/65536/0", "memcpy_64MiB/65536/0");
  line("steady_64MiB/20/0", "memcpy_64MiB/20/0");
  line("steady_64MiB/65536/0", "memcpy_64MiB/65536/0");
  std::printf(
      "\ncost per frame with more frames buffered, and beside a memcpy of the same bytes "
      "(both should stay flat):\n");
  for (const std::string &name : reporter.order) {
    if (name.rfind("splitter_buffered/", 0) != 0) continue;
    const double secs = t.at(name);
    const std::string shape = name.substr(name.find('/'));
    const double frames = std::stod(shape.substr(shape.rfind('/') + 1));
    const std::string copy = "memcpy_buffered" + shape;
    std::printf("%-32s %8.2f ns/frame", name.c_str(), 1e9 * secs / frames);
    if (t.count(copy)) std::printf("  %5.0f%% of memcpy speed", 100.0 * t.at(copy) / secs);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
