#pragma once

// The start of a benchmark of the program's windows: offscreen unless
// another platform is named, with a tray to hide to.

#include <QApplication>

#include <benchmark/benchmark.h>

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
