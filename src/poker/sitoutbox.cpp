/*
 * Turns clicks on the box or its label, and a timed-out turn, into sit-out messages, and emits
 * changed() after each change of state.
 */
#include "poker/sitoutbox.h"

#include "connection/outpoker.h"
#include "foundation/clock.h"

SitOutBox::SitOutBox(Sender send, QObject *parent) : QObject(parent), m_send(std::move(send)) {
  m_guard.setSingleShot(true);
  connect(&m_guard, &QTimer::timeout, this, [this] {
    m_enabled = true;
    Q_EMIT changed();
  });
}

void SitOutBox::boxReleased(Qt::MouseButton button, bool nowChecked) {
  if (button != Qt::LeftButton || !m_enabled) return;
  if (nowChecked)
    sitOut(true);
  else
    comeBack();
}

void SitOutBox::labelClicked() {
  if (!m_enabled) return;
  // The label has no tick of its own, so the new state is the reverse of m_checked.
  if (m_checked)
    comeBack();
  else
    sitOut(true);
}

void SitOutBox::sitOutAfterTimeout() {
  sitOut(false);
}

void SitOutBox::sitOut(bool guard) {
  m_send(out::TableSitOut(true));
  m_checked = true;
  // Without the guard m_enabled keeps its value, and a guard already running goes on.
  if (guard) {
    m_enabled = false;
    m_guard.start(Clock::interval(kGuardMs));
  }
  Q_EMIT changed();
}

void SitOutBox::comeBack() {
  m_checked = false;
  m_send(out::TableSitOut(false));
  Q_EMIT changed();
}
