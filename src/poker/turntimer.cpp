#include "poker/turntimer.h"

#include "connection/outpoker.h"
#include "foundation/clock.h"
#include "poker/sitoutbox.h"

TurnTimer::TurnTimer(Sender send, SitOutBox *sitOut, QObject *parent)
    : QObject(parent), m_send(std::move(send)), m_sitOut(sitOut) {
  connect(&m_tick, &QTimer::timeout, this, &TurnTimer::tick);
}

void TurnTimer::start() {
  m_ticks = 0;
  m_tick.start(Clock::interval(kTickMs));
}

void TurnTimer::stop() {
  m_tick.stop();
}

void TurnTimer::tick() {
  ++m_ticks;
  if (m_ticks <= kAlertTicks) {
    Q_EMIT alertSound();
    QTimer::singleShot(Clock::interval(kAlertGapMs), this, [this] {
      Q_EMIT alertSound();
      Q_EMIT restoreWindow();
    });
    return;
  }
  stop();
  m_send(out::TableAct(out::PokerAction::Fold));
  if (m_sitOut) m_sitOut->sitOutAfterTimeout();
  Q_EMIT timedOut();
}
