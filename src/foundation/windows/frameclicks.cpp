#include "foundation/windows/frameclicks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

xcb_connection_t *xConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Raw button presses from every master pointer, or none.
void selectRawPresses(xcb_connection_t *c, bool on) {
  struct {
    xcb_input_event_mask_t head;
    uint32_t mask;
  } select = {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u};
  for (xcb_screen_iterator_t s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem; xcb_screen_next(&s))
    xcb_input_xi_select_events(c, s.data->root, 1, &select.head);
  xcb_flush(c);
}

// The child of the root that holds `window`: its frame, or the window
// itself under no window manager.
xcb_window_t topOf(xcb_connection_t *c, xcb_window_t window) {
  for (int depth = 0; depth < 8 && window != XCB_NONE; ++depth) {
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree) return XCB_NONE;
    const xcb_window_t parent = tree->parent;
    const xcb_window_t root = tree->root;
    std::free(tree);
    if (parent == root) return window;
    window = parent;
  }
  return XCB_NONE;
}

}  // namespace

FrameClicks::FrameClicks(std::function<void()> onClick, QObject *parent)
    : QObject(parent), m_onClick(std::move(onClick)) {}

FrameClicks::~FrameClicks() {
  watch(false);
}

void FrameClicks::watch(bool on) {
  if (on == m_watching || !qApp) return;
  xcb_connection_t *c = xConnection();
  if (!c) return;
  if (on && !m_opcode) {
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present) return;
    m_opcode = input->major_opcode;
  }
  m_watching = on;
  selectRawPresses(c, on);
  if (on)
    QCoreApplication::instance()->installNativeEventFilter(this);
  else if (QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameClicks::overProgramWindow() const {
  xcb_connection_t *c = xConnection();
  if (!c) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
  if (!pointer) return false;
  const xcb_window_t under = pointer->child;
  std::free(pointer);
  if (under == XCB_NONE) return false;
  for (const QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowHandle() && w->windowHandle()->handle() && topOf(c, w->winId()) == under)
      return true;
  return false;
}

bool FrameClicks::nativeEventFilter(const QByteArray &type, void *message, qintptr *) {
  if (!m_watching || type != "xcb_generic_event_t") return false;
  const auto *event = static_cast<const xcb_generic_event_t *>(message);
  if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return false;
  const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
  if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) return false;
  // A click only: the wheel's buttons turn it.
  const auto *press = static_cast<const xcb_input_raw_button_press_event_t *>(message);
  if (press->detail >= 1 && press->detail <= 3 && overProgramWindow() && m_onClick) m_onClick();
  return true;
}
