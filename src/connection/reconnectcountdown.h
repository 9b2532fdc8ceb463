#pragma once

#include <QObject>
#include <QTimer>

// The automatic reconnect's count from 5 to 1, one step a second, on the
// event loop: the window stays responsive and a press can stop it between
// steps.
class ReconnectCountdown : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFirst = 5;
  static constexpr int kStepMs = 1000;

  explicit ReconnectCountdown(QObject *parent = nullptr);

  // Shows kFirst at once; a running count is left alone.
  void start();
  void stop();
  bool running() const { return m_step.isActive(); }
  int current() const { return m_n; }

 Q_SIGNALS:
  void step(int n);
  // The step for 1 has been shown for its second.
  void finished();

 private:
  void next();

  QTimer m_step;
  int m_n = 0;
};
