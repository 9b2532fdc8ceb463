#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QList>

#include <functional>
#include <initializer_list>

// Runs the event loop until `done` holds or the time is up; the answer is
// `done()`. The time stretches with the build (a sanitized one is slower)
// and with the machine's load (machinePatience).
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Whether the processor time of our code compares with Qt's: in a sanitized
// build our instrumented code runs several times slower than Qt's, which
// is not instrumented.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kTimesCompare = false;
#else
inline constexpr bool kTimesCompare = true;
#endif

// How many times longer than on an idle machine the same work takes now,
// from the load of the last minute: 1 up to as many runnable processes as
// processors, at most 8.
double machinePatience();

// Processor time of the calling thread, in milliseconds: the program's
// windows run on the test's thread, so this is what they cost it.
double threadCpuMs();

// Time the calling thread has had to itself, in milliseconds: its wall time
// less what it spent ready to run but waiting for a processor (the
// scheduler's run delay). Work and waits of its own (a disk, a lock, a
// server) count in full; a machine loaded by other processes adds nothing.
// Where the scheduler does not report it, plain wall time.
double threadOwnMs();

// Bytes from a list of codes, for writing wire bytes in tables.
QByteArray bytesOf(std::initializer_list<int> codes);

// A figure of this process's status in bytes, as ps shows it: "VmRSS:" what
// it holds, "VmHWM:" the most it has held. 0 where it cannot be read.
qint64 statusBytes(QByteArrayView key);
