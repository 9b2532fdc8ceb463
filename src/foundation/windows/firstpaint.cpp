/*
 * Runs a step after a window's first paint or hide, by an event filter that watches the window,
 * hands the step to a zero timer and then deletes itself.
 */
#include "foundation/windows/firstpaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget *window, QObject *context, std::function<void()> step)
      : QObject(window), m_context(context), m_step(std::move(step)) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject *watched, QEvent *event) override {
    // m_step is emptied when used, so an event that comes before the deferred deletion does
    // nothing; false lets the window handle its event as usual.
    if (!m_step || (event->type() != QEvent::Paint && event->type() != QEvent::Hide)) return false;
    watched->removeEventFilter(this);
    // Out of the paint: the picture reaches the screen before the step runs.
    if (m_context) QTimer::singleShot(0, m_context, std::exchange(m_step, {}));
    deleteLater();
    return false;
  }

 private:
  QPointer<QObject> m_context;
  std::function<void()> m_step;
};

}  // namespace

void AfterFirstPaint(QWidget *window, QObject *context, std::function<void()> step) {
  if (window && context && step) new FirstPaintWatch(window, context, std::move(step));
}
