#include "foundation/windows/keyboardhandover.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// On X the window counts as left only once the X server moved the focus off
// it: Qt marks the window asked for active as soon as it asks the window
// manager, before the manager has moved the focus, and a focused window that
// closes then takes the focus with it. And only once Qt no longer counts it
// active either: a window Qt still counts active hands the keyboard to the
// window it stands over as it closes, taking it from the one the member
// turned to.
class HandOver : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit HandOver(QWidget *window)
      : QObject(window), m_window(window), m_onX(QGuiApplication::platformName() == QLatin1String("xcb")) {
    window->installEventFilter(this);
    if (m_onX) QCoreApplication::instance()->installNativeEventFilter(this);
  }

  ~HandOver() override {
    if (m_onX && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  // The window is in use again: it stays.
  void cancel() {
    if (m_done) return;
    m_done = true;
    if (m_window) m_window->removeEventFilter(this);
    deleteLater();
  }

  // Else its deactivation finishes it.
  void finishIfLeft() {
    if (m_window && !m_window->isActiveWindow()) finish();
  }

  void finish() {
    if (m_done) return;
    m_done = true;
    deleteLater();
    if (m_window) {
      m_window->removeEventFilter(this);
      m_window->close();
    }
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_window && event->type() == QEvent::WindowDeactivate && (m_left || !m_onX))
      QMetaObject::invokeMethod(this, &HandOver::finish, Qt::QueuedConnection);
    return false;
  }

  bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
    if (m_done || !m_window || type != "xcb_generic_event_t") return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_FOCUS_OUT) return false;
    const auto *out = static_cast<const xcb_focus_out_event_t *>(message);
    // A grab's own focus events, and those of the pointer or a child
    // window, leave the focus where it was.
    const bool moved = (out->mode == XCB_NOTIFY_MODE_NORMAL || out->mode == XCB_NOTIFY_MODE_WHILE_GRABBED) &&
                       out->detail != XCB_NOTIFY_DETAIL_INFERIOR && out->detail != XCB_NOTIFY_DETAIL_POINTER;
    if (moved && out->event == m_window->internalWinId()) {
      m_left = true;
      // Closed after Qt has handled the event, not in the middle of it.
      QMetaObject::invokeMethod(this, &HandOver::finishIfLeft, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<QWidget> m_window;
  const bool m_onX;
  bool m_left = false;  // the X server moved the focus off it
  bool m_done = false;
};

}  // namespace

void CloseOnceKeyboardMoves(QWidget *window) {
  if (!window) return;
  if (window->isVisible() && window->isActiveWindow()) {
    // Asked again while a hand-over waits: one is enough.
    KeepOpen(window);
    new HandOver(window);
    return;
  }
  window->close();
}

void KeepOpen(QWidget *window) {
  if (!window) return;
  for (QObject *child : window->children())
    if (auto *handOver = dynamic_cast<HandOver *>(child)) handOver->cancel();
}

void CloseHandedOver(QWidget *window) {
  if (!window) return;
  for (QObject *child : window->children())
    if (auto *handOver = dynamic_cast<HandOver *>(child)) handOver->finish();
}
