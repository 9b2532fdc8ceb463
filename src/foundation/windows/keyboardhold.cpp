#include "foundation/windows/keyboardhold.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>

KeyboardHold::KeyboardHold(QObject *parent) : QObject(parent) {}

KeyboardHold::~KeyboardHold() {
  release();
}

void KeyboardHold::hold() {
  if (m_held || !qApp) return;
  m_held = true;
  qApp->installEventFilter(this);
}

void KeyboardHold::release() {
  if (!m_held) return;
  m_held = false;
  if (qApp) qApp->removeEventFilter(this);
}

bool KeyboardHold::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return watched->isWidgetType();
    case QEvent::ShortcutOverride:
      // Taken here, so no shortcut or menu key acts on it; the key press
      // that follows is dropped above.
      if (!watched->isWidgetType()) return false;
      event->accept();
      return true;
    case QEvent::MouseButtonPress:
      if (watched->isWidgetType()) release();
      return false;
    default:
      return false;
  }
}
