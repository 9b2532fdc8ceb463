#pragma once

#include "connection/outmessage.h"

#include <QObject>
#include <QTimer>

#include <functional>

class SitOutBox;

// The member's own turn runs against a 15-second timer: at 15 and 30
// seconds a double alert (the turn sound twice, 0.2 s apart, then the
// window comes back to normal); at 45 seconds the member folds and sits
// out. Lengths go through the program clock.
class TurnTimer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 15000;
  static constexpr int kAlertGapMs = 200;
  static constexpr int kAlertTicks = 2;
  using Sender = std::function<void(const OutMessage &)>;

  TurnTimer(Sender send, SitOutBox *sitOut, QObject *parent = nullptr);

  // An own turn: the count starts again from 0, whatever state it was in.
  void start();
  // An action was sent, another seat's turn, a winner: no timeout.
  void stop();
  bool running() const { return m_tick.isActive(); }
  int ticks() const { return m_ticks; }

 Q_SIGNALS:
  void alertSound();     // the turn sound, twice per alert
  void restoreWindow();  // bring a minimised or maximised window back to normal
  void timedOut();       // folded and sat out: hide the panel, focus the input

 private:
  void tick();
  void secondAlert();

  Sender m_send;
  SitOutBox *m_sitOut;
  QTimer m_tick;
  // The second half of an alert; a tick that comes while it still waits
  // (a loop held past a whole tick) plays it first, so alerts never interleave.
  QTimer m_alertGap;
  int m_ticks = 0;
};
