#include "foundation/windows/keyboardhandover.h"

#include "foundation/clock.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Longer than a window manager takes to move the keyboard.
constexpr int kHandOverMs = 1000;

class HandOver : public QObject {
 public:
  explicit HandOver(QWidget *window) : QObject(window), m_window(window) {
    window->installEventFilter(this);
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &HandOver::finish);
    m_wait.start(Clock::interval(kHandOverMs));
  }

  void finish() {
    if (m_done) return;
    m_done = true;
    m_wait.stop();
    deleteLater();
    if (m_window) {
      m_window->removeEventFilter(this);
      m_window->close();
    }
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_window && event->type() == QEvent::WindowDeactivate) finish();
    return false;
  }

 private:
  QPointer<QWidget> m_window;
  QTimer m_wait;
  bool m_done = false;
};

}  // namespace

void CloseOnceKeyboardMoves(QWidget *window, const std::function<void()> &takeKeyboard) {
  if (!window) return;
  if (window->isActiveWindow()) {
    if (takeKeyboard) takeKeyboard();
    // Asked already: the window may have let the keyboard go at once.
    if (window->isActiveWindow()) {
      new HandOver(window);
      return;
    }
  }
  window->close();
}
