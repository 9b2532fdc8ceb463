#include "foundation/windows/magnetichook.h"

#include "foundation/clock.h"
#include "foundation/windows/formpos.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace {

cMagneticWnd::Handle handleOf(const QWidget *w) {
  return reinterpret_cast<cMagneticWnd::Handle>(w);
}

cMagneticWnd::Rect toRect(const QRect &r) {
  return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// A drag has ended when no move or resize came for this long.
constexpr int kDragQuietMs = 300;

// The frame around the window as the window system has it now. The widget
// keeps the frame it last heard of with a move or resize, which may date
// from before the window was framed, and move() takes that one off.
QMargins frameOf(const QWidget *w) {
  const QWindow *handle = w->windowHandle();
  if (handle && handle->handle()) return handle->frameMargins();
  const QRect outer = w->frameGeometry();
  const QRect inner = w->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

// Puts the window's frame with its corner at `corner`, and of `size` when
// one is given.
void placeFrame(QWidget *w, QPoint corner, std::optional<QSize> size = std::nullopt) {
  const QMargins frame = frameOf(w);
  if (size) w->resize(size->shrunkBy(frame));
  MoveFrameTo(w, corner, frame);
}

}  // namespace

MagneticHook::MagneticHook(QObject *parent) : QObject(parent), m_magnet(this) {
  m_dragEnd.setSingleShot(true);
  connect(&m_dragEnd, &QTimer::timeout, this, &MagneticHook::endDrag);
}

MagneticHook::~MagneticHook() {
  for (const QPointer<QWidget> &w : std::as_const(m_widgets)) {
    if (!w) continue;
    w->removeEventFilter(this);
    if (QWindow *handle = w->windowHandle()) handle->removeEventFilter(this);
  }
}

bool MagneticHook::snappingAvailable() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool MagneticHook::AddWindow(QWidget *window, QWidget *parent) {
  if (!window) return false;
  m_widgets.insert(handleOf(window), window);
  if (parent) m_widgets.insert(handleOf(parent), parent);
  if (!m_magnet.AddWindow(handleOf(window), handleOf(parent))) {
    if (!m_magnet.isRegistered(handleOf(window))) m_widgets.remove(handleOf(window));
    return false;
  }
  m_known.insert(handleOf(window), toRect(window->frameGeometry()));
  if (snappingAvailable()) window->installEventFilter(this);
  connect(window, &QObject::destroyed, this, [this, h = handleOf(window)] {
    m_widgets.remove(h);
    m_known.remove(h);
    m_unframed.remove(h);
    m_magnet.RemoveWindow(h);
  });
  return true;
}

bool MagneticHook::RemoveWindow(QWidget *window) {
  if (!window || !m_magnet.RemoveWindow(handleOf(window))) return false;
  window->removeEventFilter(this);
  if (QWindow *handle = window->windowHandle()) handle->removeEventFilter(this);
  disconnect(window, &QObject::destroyed, this, nullptr);
  m_widgets.remove(handleOf(window));
  m_known.remove(handleOf(window));
  m_unframed.remove(handleOf(window));
  return true;
}

QWidget *MagneticHook::widgetOf(cMagneticWnd::Handle window) const {
  return m_widgets.value(window).data();
}

bool MagneticHook::isWindow(cMagneticWnd::Handle window) const {
  const QWidget *w = widgetOf(window);
  return w && w->isWindow();
}

cMagneticWnd::Rect MagneticHook::windowRect(cMagneticWnd::Handle window) const {
  const QWidget *w = widgetOf(window);
  return w ? toRect(FrameOnScreen(w)) : cMagneticWnd::Rect{};
}

bool MagneticHook::isMaximized(cMagneticWnd::Handle window) const {
  const QWidget *w = widgetOf(window);
  return w && w->isMaximized();
}

cMagneticWnd::Rect MagneticHook::workArea() const {
  const QScreen *screen = QGuiApplication::primaryScreen();
  return screen ? toRect(screen->availableGeometry()) : cMagneticWnd::Rect{};
}

QPoint MagneticHook::cursor() const {
  return QCursor::pos();
}

void MagneticHook::moveWindows(const QList<QPair<cMagneticWnd::Handle, QPoint>> &moves) {
  m_placing = true;
  for (const auto &[handle, topLeft] : moves)
    if (QWidget *w = widgetOf(handle)) placeFrame(w, topLeft);
  m_placing = false;
}

bool MagneticHook::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Expose) {
    // Shown, a window is framed by the time it is first exposed: only then
    // do its frame's edges show whether it touches another window.
    const auto *handle = qobject_cast<QWindow *>(watched);
    if (!handle || !handle->isExposed()) return false;
    for (auto it = m_unframed.begin(); it != m_unframed.end(); ++it) {
      const QWidget *w = widgetOf(*it);
      if (!w || w->windowHandle() != handle) continue;
      m_unframed.erase(it);
      if (!m_dragged) m_magnet.CheckGlueing();
      break;
    }
    return false;
  }
  if (event->type() == QEvent::Move && qobject_cast<QWindow *>(watched)) {
    // Where the window manager put a framed window may be heard after the
    // widget last moved, at a position the widget already had: only the
    // platform window hears it, and two windows may touch only from then.
    if (!m_dragged && QCursor::pos() == m_lastCursor) m_magnet.CheckGlueing();
    return false;
  }
  auto *w = qobject_cast<QWidget *>(watched);
  if (!w) return false;
  if (m_placing) {
    m_known.insert(handleOf(w), toRect(FrameOnScreen(w)));
    return false;
  }
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      if (w->isVisible()) dragStep(w);
      break;
    case QEvent::Show:
      if (QWindow *handle = w->windowHandle()) {
        handle->installEventFilter(this);
        m_unframed.insert(handleOf(w));
      }
      // The window manager places a window it maps, the cursor resting:
      // that first move is no drag.
      if (!m_dragged) m_lastCursor = QCursor::pos();
      m_magnet.CheckGlueing();
      break;
    case QEvent::Hide:
    case QEvent::WindowStateChange:
      m_magnet.CheckGlueing();
      break;
    default:
      break;
  }
  return false;
}

void MagneticHook::dragStep(QWidget *window) {
  const QPoint cursorNow = QCursor::pos();
  // Where the window system has the frame. A border dragged on the left or
  // at the top moves and resizes the window in one step, told as a resize
  // and then a move, and the widget has its new corner only from the move:
  // the step is taken whole at the first of the two.
  const cMagneticWnd::Rect proposed = toRect(FrameOnScreen(window));
  // A member drags with the cursor; a window the program moves while the
  // cursor rests is no drag.
  if (!m_dragged && cursorNow == m_lastCursor) {
    m_known.insert(handleOf(window), proposed);
    m_magnet.CheckGlueing();
    return;
  }
  const cMagneticWnd::Rect before = m_known.value(handleOf(window), proposed);
  if (proposed == before) {
    // The second half of a step already taken, or the window manager
    // granting a place the drag put the window.
    if (m_dragged == window) m_dragEnd.start(Clock::interval(kDragQuietMs));
    return;
  }
  m_lastCursor = cursorNow;
  if (m_dragged != window) {
    if (m_dragged) endDrag();
    m_dragged = window;
    m_dragStart = before;
    m_sizing = false;
    // The event comes after the first step: the drag began where the window
    // stood before it, the cursor having moved along with it.
    m_magnet.EnterSizeMove(handleOf(window), before,
                           cursorNow - QPoint(proposed.left - before.left, proposed.top - before.top));
  }
  // A drag moves the window or sizes it. A busy window manager may still
  // tell a step on the left or top border in halves, the new size at the
  // old corner before the new corner: once the size changed the drag sizes,
  // and the borders dragged are the ones away from where they began.
  m_sizing = m_sizing || proposed.width() != m_dragStart.width() || proposed.height() != m_dragStart.height();
  const cMagneticWnd::Rect placed =
      m_sizing
          ? m_magnet.OnSizing(handleOf(window), proposed, cMagneticWnd::DraggedEdge(m_dragStart, proposed))
          : m_magnet.OnMoving(handleOf(window), proposed);
  m_known.insert(handleOf(window), placed);
  if (!(placed == proposed)) {
    m_placing = true;
    placeFrame(window, QPoint(placed.left, placed.top),
               m_sizing ? std::optional(QSize(placed.width(), placed.height())) : std::nullopt);
    m_placing = false;
  }
  m_dragEnd.start(Clock::interval(kDragQuietMs));
}

void MagneticHook::endDrag() {
  m_dragged = nullptr;
  m_dragEnd.stop();
  m_magnet.ExitSizeMove();
}
