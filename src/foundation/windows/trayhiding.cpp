/*
 * Hides a minimised window and remembers that it did, so that showing clears the minimised state
 * only for such a window.
 */
#include "foundation/windows/trayhiding.h"

#include <QWidget>

void TrayHiding::hideMinimised() {
  m_window->hide();
  m_inTray = true;
}

void TrayHiding::showing() {
  if (!m_inTray || m_window->isVisible()) return;
  m_inTray = false;
  if (m_window->isMinimized()) m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}
