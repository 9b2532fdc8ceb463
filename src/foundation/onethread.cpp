#include "foundation/onethread.h"

#include <QThreadPool>

#include <utility>

OneThread::OneThread() : m_pool(new QThreadPool) {
  m_pool->setMaxThreadCount(1);
  // Never idle long enough to end: an ending thread could still be cleaning
  // up while the process ends.
  m_pool->setExpiryTimeout(-1);
}

OneThread::~OneThread() {
  waitForDone();
}

void OneThread::start(std::function<void()> work) {
  {
    QMutexLocker lock(&m_lock);
    ++m_pending;
  }
  m_pool->start([this, work = std::move(work)]() mutable {
    // What the work holds goes before it counts as done: a waiter at exit
    // may go on to tear down what that refers to.
    std::exchange(work, nullptr)();
    QMutexLocker lock(&m_lock);
    if (--m_pending == 0) m_idle.wakeAll();
  });
}

void OneThread::waitForDone() {
  QMutexLocker lock(&m_lock);
  while (m_pending > 0) m_idle.wait(&m_lock);
}

bool OneThread::idle() {
  QMutexLocker lock(&m_lock);
  return m_pending == 0;
}
