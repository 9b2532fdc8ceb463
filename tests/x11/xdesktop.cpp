#include "x11/xdesktop.h"

#include "support/testhelpers.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>

namespace xdesktop {

namespace {

xcb_connection_t *connection() {
  auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t root() {
  xcb_connection_t *c = connection();
  return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(const char *name) {
  xcb_connection_t *c = connection();
  Reply<xcb_intern_atom_reply_t> r(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr),
      &std::free);
  return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The ancestor that is a child of the root: the frame, or the window itself.
xcb_window_t topLevel(xcb_window_t w) {
  xcb_connection_t *c = connection();
  const xcb_window_t top = root();
  for (;;) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
    if (!tree || tree->parent == top || tree->parent == XCB_WINDOW_NONE) return w;
    w = tree->parent;
  }
}

bool viewable(xcb_window_t w) {
  xcb_connection_t *c = connection();
  Reply<xcb_get_window_attributes_reply_t> a(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

bool windowManagerRunning() {
  xcb_connection_t *c = connection();
  if (!c) return false;
  Reply<xcb_get_property_reply_t> p(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
          nullptr),
      &std::free);
  return p && xcb_get_property_value_length(p.get()) >= 4;
}

int wmState(const QWidget *window) {
  xcb_connection_t *c = connection();
  const xcb_atom_t wmStateAtom = atom("WM_STATE");
  Reply<xcb_get_property_reply_t> p(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window->winId(), wmStateAtom, wmStateAtom, 0, 2),
                             nullptr),
      &std::free);
  if (!p || xcb_get_property_value_length(p.get()) < 4) return 0;
  return static_cast<int>(*static_cast<const uint32_t *>(xcb_get_property_value(p.get())));
}

QString netWmState(const QWidget *window) {
  xcb_connection_t *c = connection();
  Reply<xcb_get_property_reply_t> p(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, window->winId(), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32), nullptr),
      &std::free);
  QString names;
  if (!p) return names;
  const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(p.get()));
  for (int i = 0; i < xcb_get_property_value_length(p.get()) / 4; ++i) {
    Reply<xcb_get_atom_name_reply_t> n(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr),
                                       &std::free);
    if (n)
      names += QString::fromLatin1(xcb_get_atom_name_name(n.get()), xcb_get_atom_name_name_length(n.get())) +
               QLatin1Char(' ');
  }
  return names;
}

bool onScreen(const QWidget *window) {
  const xcb_window_t w = window->winId();
  return viewable(w) || viewable(topLevel(w));
}

QRect frameOnScreen(const QWidget *window) {
  xcb_connection_t *c = connection();
  const xcb_window_t top = topLevel(window->winId());
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr), &std::free);
  if (!g) return {};
  return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

MapWatch::MapWatch(const QWidget *window)
    : m_connection(xcb_connect(nullptr, nullptr)), m_window(window->winId()), m_frame(topLevel(m_window)) {
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  for (const xcb_window_t w : {m_window, m_frame})
    xcb_change_window_attributes(m_connection, w, XCB_CW_EVENT_MASK, &mask);
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

MapWatch::~MapWatch() {
  xcb_disconnect(m_connection);
}

int MapWatch::maps() {
  if (xcb_connection_has_error(m_connection)) return -1;
  // A round trip: every event the server sent before it is queued.
  std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const xcb_window_t w = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
      if (w == m_window || w == m_frame) ++m_maps;
    }
    std::free(event);
  }
  return m_maps;
}

namespace {

// A client message about the window, to the window manager through the root.
void askWindowManager(const QWidget *window, const char *type, std::initializer_list<uint32_t> data) {
  xcb_connection_t *c = connection();
  xcb_client_message_event_t event = {};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window->winId();
  event.type = atom(type);
  std::copy(data.begin(), data.end(), event.data.data32);
  xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char *>(&event));
  xcb_flush(c);
}

}  // namespace

void iconify(const QWidget *window) {
  askWindowManager(window, "WM_CHANGE_STATE", {3});  // IconicState
}

void dragTo(const QWidget *window, const QPoint &frameTopLeft) {
  // North-west gravity (the frame's corner), x and y given, asked by the
  // member through a pager.
  askWindowManager(window, "_NET_MOVERESIZE_WINDOW",
                   {1 | (1 << 8) | (1 << 9) | (2 << 12), static_cast<uint32_t>(frameTopLeft.x()),
                    static_cast<uint32_t>(frameTopLeft.y())});
}

bool syncWithWindowManager() {
  QWidget probe;
  probe.setWindowTitle(QStringLiteral("probe"));
  probe.resize(10, 10);
  probe.show();
  const bool managed = waitUntil(
      [&] { return wmState(&probe) == 1 && onScreen(&probe) && probe.windowHandle()->isExposed(); }, 10000);
  probe.hide();
  return managed;
}

}  // namespace xdesktop
