#include "foundation/windows/frameclicks.h"

#include "foundation/windows/xconnection.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {

// The watchers, in the order they began: the first reads each raw press
// for all of them, and takes it from Qt.
QList<FrameClicks *> g_watchers;

// Raw button presses from every master pointer, or none: selected once for
// every watcher of the connection.
void selectRawPresses(xcb_connection_t *c, bool on) {
  if (g_watchers.size() != (on ? 1 : 0)) return;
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

// The program's window that the child of the root `top` is, or frames;
// null for another program's.
QWidget *programWindow(xcb_connection_t *c, xcb_window_t top) {
  if (top == XCB_NONE) return nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowHandle() && w->windowHandle()->handle() && topOf(c, w->winId()) == top)
      return w;
  return nullptr;
}

xcb_window_t underPointer(xcb_connection_t *c) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_query_pointer_reply_t *pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
  if (!pointer) return XCB_NONE;
  const xcb_window_t under = pointer->child;
  std::free(pointer);
  return under;
}

// The window the window manager names active, XCB_NONE when none is.
xcb_window_t activeWindow(xcb_connection_t *c, xcb_window_t root, xcb_atom_t atom) {
  xcb_get_property_reply_t *reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (!reply) return XCB_NONE;
  xcb_window_t window = XCB_NONE;
  if (xcb_get_property_value_length(reply) >= int(sizeof(xcb_window_t)))
    window = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
  std::free(reply);
  return window;
}

}  // namespace

FrameClicks::FrameClicks(std::function<void(Where, QWidget *)> onTurn, QObject *parent)
    : QObject(parent), m_onTurn(std::move(onTurn)) {}

FrameClicks::~FrameClicks() {
  watch(false);
}

void FrameClicks::watch(bool on) {
  if (on == m_watching || !qApp) return;
  xcb_connection_t *c = QtXConnection();
  if (!c) return;
  if (on && !m_opcode) {
    const xcb_query_extension_reply_t *input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present) return;
    m_opcode = input->major_opcode;
  }
  if (on && !m_activeAtom) {
    static const char kName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (atom) m_activeAtom = atom->atom;
    std::free(atom);
  }
  m_watching = on;
  if (on)
    g_watchers.append(this);
  else
    g_watchers.removeOne(this);
  selectRawPresses(c, on);
  if (on)
    QCoreApplication::instance()->installNativeEventFilter(this);
  else if (QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameClicks::nativeEventFilter(const QByteArray &type, void *message, qintptr *) {
  if (!m_watching || type != "xcb_generic_event_t") return false;
  const auto *event = static_cast<const xcb_generic_event_t *>(message);
  const uint8_t kind = event->response_type & 0x7f;
  if (kind == XCB_PROPERTY_NOTIFY) {
    // Another program's window picked without a click (Alt+Tab, a task
    // bar); none active is no window, and one of ours the caller sees.
    const auto *note = static_cast<const xcb_property_notify_event_t *>(message);
    if (!m_activeAtom || note->atom != m_activeAtom || note->state != XCB_PROPERTY_NEW_VALUE) return false;
    xcb_connection_t *c = QtXConnection();
    const xcb_window_t active = c ? activeWindow(c, note->window, m_activeAtom) : XCB_NONE;
    if (active != XCB_NONE && !programWindow(c, topOf(c, active)) && m_onTurn)
      m_onTurn(Where::Elsewhere, nullptr);
    return false;
  }
  if (kind != XCB_GE_GENERIC) return false;
  const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
  if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) return false;
  if (g_watchers.value(0) != this) return false;
  // A click only: the wheel's buttons turn it.
  const auto *press = static_cast<const xcb_input_raw_button_press_event_t *>(message);
  if (press->detail < 1 || press->detail > 3) return true;
  xcb_connection_t *c = QtXConnection();
  const xcb_window_t under = c ? underPointer(c) : XCB_NONE;
  // A click on the bare desktop picks no window.
  if (under == XCB_NONE) return true;
  const QPointer<QWidget> window = programWindow(c, under);
  const Where where = window ? Where::Ours : Where::Elsewhere;
  for (const QPointer<FrameClicks> &watcher :
       QList<QPointer<FrameClicks>>(g_watchers.begin(), g_watchers.end()))
    if (watcher && watcher->m_watching && watcher->m_onTurn) watcher->m_onTurn(where, window);
  return true;
}
