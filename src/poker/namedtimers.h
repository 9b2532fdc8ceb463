#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QTimer;

// One-shot timers that each belong to a name while they run, as the
// captions and speech bubbles over the seats use them: a name's next event
// restarts its own timer, a new name takes a free timer or a new one, and
// timers are kept for reuse. Lengths go through the program clock.
class NamedTimers : public QObject {
  Q_OBJECT
 public:
  explicit NamedTimers(int intervalMs, QObject *parent = nullptr);
  ~NamedTimers() override;

  // Starts or restarts the timer of `name` (ignoring case). True when the
  // name had no running timer.
  bool start(const QString &name);
  void stopAll();
  // Timers made so far, running or free.
  int count() const { return static_cast<int>(m_timers.size()); }
  bool running(const QString &name) const;

 Q_SIGNALS:
  // `name` as it was given when its timer started.
  void expired(const QString &name);

 private:
  struct Entry {
    std::unique_ptr<QTimer> timer;
    QString name;
  };
  int m_interval;
  std::vector<std::unique_ptr<Entry>> m_timers;
};
