// Frames and bytes per second through FrameSplitter, beside a memcpy of the
// same bytes, and the cost per frame with more or fewer frames buffered.
#include "connection/framesplitter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

QByteArray streamOf(int payloadSize, int frames) {
  const QByteArray one = *BuildServerPacket(QByteArray(payloadSize, 'x'), 2, 7);
  QByteArray s;
  s.reserve(one.size() * frames);
  for (int i = 0; i < frames; ++i) s += one;
  return s;
}

// Arrivals of about one socket read each, as the data handler sees them.
constexpr qsizetype kArrival = 16 * 1024;

void BM_Splitter(benchmark::State &state) {
  const int payload = static_cast<int>(state.range(0));
  const int frames = static_cast<int>(state.range(1));
  const QByteArray stream = streamOf(payload, frames);
  ServerPacket p;
  for (auto _ : state) {
    FrameSplitter s;
    int taken = 0;
    for (qsizetype at = 0; at < stream.size(); at += kArrival) {
      s.append(QByteArrayView(stream).sliced(at, std::min(kArrival, stream.size() - at)));
      while (s.next(p) == FrameSplitter::Status::Frame) ++taken;
    }
    benchmark::DoNotOptimize(taken);
  }
  state.SetItemsProcessed(state.iterations() * frames);
  state.SetBytesProcessed(state.iterations() * stream.size());
}

void BM_Memcpy(benchmark::State &state) {
  const QByteArray stream = streamOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<char> dst(stream.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), stream.constData(), stream.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(1));
  state.SetBytesProcessed(state.iterations() * stream.size());
}

// All frames buffered first, then taken: the cost per frame must not grow
// with how many wait behind it.
void BM_SplitterBuffered(benchmark::State &state) {
  const int frames = static_cast<int>(state.range(0));
  const QByteArray stream = streamOf(20, frames);
  ServerPacket p;
  for (auto _ : state) {
    FrameSplitter s;
    s.append(stream);
    int taken = 0;
    while (s.next(p) == FrameSplitter::Status::Frame) ++taken;
    benchmark::DoNotOptimize(taken);
  }
  state.SetItemsProcessed(state.iterations() * frames);
}

BENCHMARK(BM_Splitter)->Args({20, 20000})->Args({65536, 64})->Name("splitter");
BENCHMARK(BM_Memcpy)->Args({20, 20000})->Args({65536, 64})->Name("memcpy");
BENCHMARK(BM_SplitterBuffered)->Arg(100)->Arg(10000)->Arg(100000)->Name("splitter_buffered");

// Keeps the time of each run so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &r : runs) seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto &t = reporter.seconds;
  auto ratio = [&](const char *a, const char *b) {
    if (t.count(a) && t.count(b) && t.at(b) > 0) std::printf("%-28s %8.1fx memcpy\n", a, t.at(a) / t.at(b));
  };
  std::printf("\nsplitter time / memcpy time of the same bytes:\n");
  ratio("splitter/20/20000", "memcpy/20/20000");
  ratio("splitter/65536/64", "memcpy/65536/64");
  std::printf("\ncost per frame with more frames buffered (should stay flat):\n");
  for (const char *n : {"splitter_buffered/100", "splitter_buffered/10000", "splitter_buffered/100000"}) {
    if (!t.count(n)) continue;
    const double frames = std::stod(std::string(n).substr(std::string(n).find('/') + 1));
    std::printf("%-28s %8.1f ns/frame\n", n, t.at(n) / frames);
  }
  benchmark::Shutdown();
  return 0;
}
