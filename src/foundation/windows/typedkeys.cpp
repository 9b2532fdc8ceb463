#include "foundation/windows/typedkeys.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace typedkeys {

Kind kindOf(const QObject *watched, const QEvent *event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      // A key reaches the native window first and its widget after: taken
      // there, no widget sees it.
      if (!event->spontaneous() || !qobject_cast<const QWindow *>(watched)) return Kind::None;
      return event->type() == QEvent::KeyPress ? Kind::Press : Kind::Release;
    case QEvent::ShortcutOverride:
      return event->spontaneous() ? Kind::Override : Kind::None;
    case QEvent::InputMethod:
      // Sent to the focused widget by the input method, never spontaneous.
      return watched->isWidgetType() ? Kind::Composed : Kind::None;
    default:
      return Kind::None;
  }
}

QWidget *windowOf(QObject *watched) {
  if (watched->isWidgetType()) return static_cast<QWidget *>(watched)->window();
  if (auto *native = qobject_cast<QWindow *>(watched); native && native->handle()) {
    if (QWidget *widget = QWidget::find(native->winId())) return widget->window();
  }
  return nullptr;
}

}  // namespace typedkeys
