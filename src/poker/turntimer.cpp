/*
 * Drives a turn with a repeating tick and a single-shot gap timer: early ticks start a double
 * alert, and the last one ends the turn with a fold.
 */
#include "poker/turntimer.h"

#include "connection/outpoker.h"
#include "foundation/clock.h"
#include "poker/sitoutbox.h"

TurnTimer::TurnTimer(Sender send, SitOutBox *sitOut, QObject *parent)
    : QObject(parent), m_send(std::move(send)), m_sitOut(sitOut) {
  connect(&m_tick, &QTimer::timeout, this, &TurnTimer::tick);
  m_alertGap.setSingleShot(true);
  connect(&m_alertGap, &QTimer::timeout, this, &TurnTimer::secondAlert);
}

void TurnTimer::start() {
  m_ticks = 0;
  m_tick.start(Clock::interval(kTickMs));
}

void TurnTimer::stop() {
  m_tick.stop();
}

void TurnTimer::secondAlert() {
  Q_EMIT alertSound();
  Q_EMIT restoreWindow();
}

void TurnTimer::tick() {
  if (m_alertGap.isActive()) {
    m_alertGap.stop();
    secondAlert();
  }
  ++m_ticks;
  // Ticks 1 and 2 alert; tick 3 falls through to the fold.
  if (m_ticks <= kAlertTicks) {
    Q_EMIT alertSound();
    m_alertGap.start(Clock::interval(kAlertGapMs));
    return;
  }
  // Stopped first, so running() is already false when the sender and the timedOut() handlers run.
  stop();
  m_send(out::TableAct(out::PokerAction::Fold));
  if (m_sitOut) m_sitOut->sitOutAfterTimeout();
  Q_EMIT timedOut();
}
