#include "support/testhelpers.h"

#include <QCoreApplication>
#include <QThread>

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

QByteArray bytesOf(std::initializer_list<int> codes) {
  QByteArray out;
  for (int c : codes) out.append(static_cast<char>(c));
  return out;
}
