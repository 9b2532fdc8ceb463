#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>

#include <functional>
#include <initializer_list>

// Runs the event loop until `done` holds or the time is up; the answer is `done()`.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

// Processor time of the calling thread, in milliseconds: the program's
// windows run on the test's thread, so this is what they cost it.
double threadCpuMs();

// Bytes from a list of codes, for writing wire bytes in tables.
QByteArray bytesOf(std::initializer_list<int> codes);
