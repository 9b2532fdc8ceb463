#pragma once

// The start of a benchmark of the program's windows: offscreen unless
// another platform is named, with a tray to hide to; and the processors
// the run may use, for those that pin their threads.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <vector>

// Runs the benchmarks the command line names, reported by `reporter` (the
// console's when null).
inline void RunWindowBenchmarks(int argc, char **argv, benchmark::BenchmarkReporter *reporter = nullptr) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("NOTIBAR_TRAY", "fake");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
}

// The processors the run may use, in order.
inline std::vector<int> allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}
