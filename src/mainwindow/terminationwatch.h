#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a signal on the UI thread, so the
// program leaves through its exit path (settings saved, tray icon removed)
// when the desktop or the system asks it to end, on Ctrl+C in the terminal
// that started it, and when that terminal closes.
class TerminationWatch : public QObject {
  Q_OBJECT
 public:
  // The one watch of the process; installs the handler on first use.
  static TerminationWatch *instance();

 Q_SIGNALS:
  void terminationRequested();

 private:
  TerminationWatch();
  static void onSignal(int);

  QSocketNotifier *m_notifier = nullptr;
};
