#pragma once

// What a fuzz target checks besides the sanitizers: a broken promise of the
// code under test is a crash, so the fuzzer keeps the input.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void FuzzFail(const char *what, const QString &detail, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", file, line, what, detail.toUtf8().constData());
  std::abort();
}

#define FUZZ_CHECK(cond, detail)                                \
  do {                                                          \
    if (!(cond)) FuzzFail(#cond, (detail), __FILE__, __LINE__); \
  } while (0)
