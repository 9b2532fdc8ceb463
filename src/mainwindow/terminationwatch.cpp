#include "mainwindow/terminationwatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {
int g_pipe[2] = {-1, -1};
}

TerminationWatch *TerminationWatch::instance() {
  static TerminationWatch *watch = new TerminationWatch;
  return watch;
}

TerminationWatch::TerminationWatch() : QObject(QCoreApplication::instance()) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) return;
  m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    if (::read(g_pipe[1], &byte, 1) == 1) Q_EMIT terminationRequested();
  });
  struct sigaction action = {};
  action.sa_handler = &TerminationWatch::onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Ctrl+C in the terminal that started it and the terminal closing end it
  // as the desktop does.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void TerminationWatch::onSignal(int) {
  // Only async-signal-safe work here: the event loop does the rest.
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}
