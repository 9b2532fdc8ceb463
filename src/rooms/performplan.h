#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// The member's on-join commands as they run after a sign-on, one at a time
// through a step the console gives. The list runs once per login: the
// sign-on runs it at once, each command straight after the other; the
// server's report of the member's address runs it, when it has not run yet,
// with a pause of kPauseMs after each command and blank commands skipped.
// The commands are taken when the run starts.
class PerformPlan : public QObject {
  Q_OBJECT
 public:
  enum class Trigger { SignedOn, OwnAddress };
  static constexpr int kPauseMs = 500;

  explicit PerformPlan(std::function<void(const QString &command)> step, QObject *parent = nullptr);

  // A new login: the list may run once more.
  void arm() { m_armed = true; }
  bool armed() const { return m_armed; }
  // Runs `commands` unless the list ran since the last arm(); true when it
  // starts.
  bool run(const QStringList &commands, Trigger trigger);
  // Drops the commands not yet run.
  void stop();
  bool running() const { return !m_queue.isEmpty() || m_pause.isActive(); }

 Q_SIGNALS:
  void finished();

 private:
  void next();

  std::function<void(const QString &)> m_step;
  QStringList m_queue;
  QTimer m_pause;
  bool m_armed = true;
};
