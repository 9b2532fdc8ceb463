/*
 * Lets tests ask the X server and the window manager about windows, and act as the user would,
 * over xcb rather than through Qt. The free functions work on Qt's own X connection; the classes
 * each open a second one and close it on destruction. Requests to the window manager go as client
 * messages to the root or as plain X requests, and return before they are handled, so a test
 * follows them with syncWithWindowManager or waitUntil. Key and pointer input goes through the
 * XTEST extension, and a round trip on the sending connection shows that the server has handled
 * it.
 */
#include "x11/xdesktop.h"

#include "support/testhelpers.h"

#include <QtGui/qguiapplication_platform.h>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <utility>

namespace xdesktop {

namespace {

// Borrowed from Qt, which owns it: no caller may disconnect it. Null when the application does not
// run on X11.
xcb_connection_t *connection() {
  auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// A round trip: the server has handled every request sent on `c` before
// it, and every event it sent before it is queued.
void roundTrip(xcb_connection_t *c) {
  // The answer itself is of no interest, only the wait for it. A failed request gives null, which
  // free accepts.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

xcb_window_t root() {
  xcb_connection_t *c = connection();
  return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : 0;
}

// xcb hands out replies allocated with malloc, so they go back through free, not delete. A null
// pointer means the request failed.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The 0 makes the server create the atom if it does not exist yet, so XCB_ATOM_NONE comes back
// only when the request failed. Atoms belong to the server, not to a connection: one looked up
// here also serves on the connections the classes open.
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
  // Climbs one parent per round trip. With a window inside a frame inside the root, the first turn
  // moves to the frame and the second finds the root as parent and returns the frame. If a query
  // fails, say because the window is gone, the last window reached is returned.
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
  // Viewable means that the window and all its ancestors are mapped; a mapped window in an
  // unmapped frame is reported as unviewable and gives false.
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

void DesktopTest::SetUp() {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X11 display: run through tests/x11/withdesktop.sh";
  ASSERT_TRUE(waitUntil([] { return windowManagerRunning(); }, 20000)) << "no window manager";
}

QString rectText(const QRect &r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The checks are EXPECTs, so a failure does not stop the others. QRect::right() is the last column
// inside the rectangle, hence the + 1: a buddy list at x 100, 200 wide, has right() 299, and a
// room window touching it on the right starts at 300.
std::string expectBeside(const QRect &roomFrame, const QRect &mainFrame, const QRect &area) {
  const std::string where = "room window " + rectText(roomFrame).toStdString() + ", buddy list " +
                            rectText(mainFrame).toStdString();
  EXPECT_FALSE(roomFrame.intersects(mainFrame)) << where;
  EXPECT_TRUE(roomFrame.left() == mainFrame.right() + 1 || roomFrame.right() + 1 == mainFrame.left())
      << where;
  EXPECT_EQ(roomFrame.top(), mainFrame.top()) << where;
  EXPECT_TRUE(area.contains(roomFrame) && area.contains(mainFrame)) << where;
  return where;
}

bool windowManagerRunning() {
  xcb_connection_t *c = connection();
  if (!c) return false;
  Reply<xcb_get_property_reply_t> p(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, root(), atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
          nullptr),
      &std::free);
  // The property holds one window id, 32 bits or 4 bytes. A missing property gives a reply of
  // length 0, not a null one, so the length has to be checked too.
  return p && xcb_get_property_value_length(p.get()) >= 4;
}

int wmState(const QWidget *window) {
  xcb_connection_t *c = connection();
  const xcb_atom_t wmStateAtom = atom("WM_STATE");
  Reply<xcb_get_property_reply_t> p(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window->winId(), wmStateAtom, wmStateAtom, 0, 2),
                             nullptr),
      &std::free);
  // WM_STATE is both the name and the type of the property, and its first 32-bit word is the
  // state. A missing property and a failed request both end as 0, the same as withdrawn.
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
  // The length is in bytes and an atom takes 4 of them. The request above asks for at most 32
  // atoms, and each name costs a further round trip.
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
  // Either is enough: a frame can be viewable while the window inside it is unmapped.
  return viewable(w) || viewable(topLevel(w));
}

QRect frameOnScreen(const QWidget *window) {
  xcb_connection_t *c = connection();
  const xcb_window_t top = topLevel(window->winId());
  Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr), &std::free);
  if (!g) return {};
  // X gives the position of the border's outer corner but a size without the border, so the border
  // is added on both sides: 200 wide with a border of 1 makes 202. The position is relative to the
  // parent, which for a top-level window is the root, so these are screen coordinates.
  return QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
}

bool stackedAbove(const QWidget *upper, const QWidget *lower) {
  xcb_connection_t *c = connection();
  const xcb_window_t up = topLevel(upper->winId());
  const xcb_window_t low = topLevel(lower->winId());
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root()), nullptr), &std::free);
  if (!tree) return false;
  // The root's children from the bottom of the stack to the top.
  const xcb_window_t *children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  const auto at = [&](xcb_window_t w) { return std::find(children, children + count, w) - children; };
  // A window not found among the children gets the index `count`, so the first two tests make the
  // answer false for it rather than rank it on top.
  return at(up) < count && at(low) < count && at(up) > at(low);
}

QWidget *programWindow(uint32_t window) {
  // Must come before the loop: internalWinId is 0 for a widget that has no native window yet, and
  // 0 would match it. The loop uses internalWinId because winId would create the native window as
  // a side effect.
  if (!window) return nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->internalWinId() == window) return w;
  return nullptr;
}

// The frame is looked up once, here, over Qt's connection. A frame that the window manager makes
// later is not watched.
MapWatch::MapWatch(const QWidget *window)
    : m_connection(xcb_connect(nullptr, nullptr)), m_window(window->winId()), m_frame(topLevel(m_window)) {
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Event masks are kept per client, so this takes nothing from Qt or the window manager. For a
  // window without a frame both ids are the same, and the mask is just set twice.
  for (const xcb_window_t w : {m_window, m_frame})
    xcb_change_window_attributes(m_connection, w, XCB_CW_EVENT_MASK, &mask);
  // The selection is in force on the server before the constructor returns, so a map requested
  // after it cannot be missed.
  roundTrip(m_connection);
}

MapWatch::~MapWatch() {
  xcb_disconnect(m_connection);
}

int MapWatch::maps() {
  if (xcb_connection_has_error(m_connection)) return -1;
  // Brings all events up to now into the queue; the loop then takes what is queued without reading
  // the socket again. The count carries over from call to call, so a test compares two results to
  // see what happened between them.
  roundTrip(m_connection);
  while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
    // The top bit marks an event sent by another client through SendEvent; it is masked off so
    // that such an event is still recognised.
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
  // The message has room for five words, so `data` may not hold more. Those not given stay 0 from
  // the initialisation above.
  std::copy(data.begin(), data.end(), event.data.data32);
  xcb_send_event(c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char *>(&event));
  xcb_flush(c);
}

}  // namespace

OtherProgram::OtherProgram(const QRect &where) : m_where(where) {
  m_c = xcb_connect(nullptr, nullptr);
  // m_window stays 0 then, which tells shown() and the destructor that there is no window.
  if (xcb_connection_has_error(m_c)) return;
  const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
  m_window = xcb_generate_id(m_c);
  const uint32_t values[] = {screen->white_pixel};
  xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, screen->root, static_cast<int16_t>(where.x()),
                    static_cast<int16_t>(where.y()), static_cast<uint16_t>(where.width()),
                    static_cast<uint16_t>(where.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL, values);
  const char title[] = "another program";
  xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof title - 1, title);
  // It takes the keyboard when picked, as a terminal does.
  const uint32_t hints[9] = {1, 1};  // InputHint, input
  xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                      hints);
  xcb_map_window(m_c, m_window);
  xcb_flush(m_c);
}

OtherProgram::~OtherProgram() {
  if (m_window) xcb_destroy_window(m_c, m_window);
  // Needed after a failed connect too: xcb_connect returns an object even then, and it has to be
  // released this way.
  xcb_disconnect(m_c);
}

bool OtherProgram::shown() const {
  if (!m_window) return false;
  xcb_get_window_attributes_reply_t *a =
      xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, m_window), nullptr);
  const bool mapped = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(a);
  return mapped;
}

// Once framed, the window's parent is the frame, so its own geometry would be relative to that;
// translating its corner to the root gives the place on screen. The size is the one asked for at
// construction, not read back, and the whole rectangle falls back to the requested one if the
// query fails.
QRect OtherProgram::rect() const {
  xcb_translate_coordinates_reply_t *at =
      xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, m_window, root(), 0, 0), nullptr);
  const QRect r = at ? QRect(at->dst_x, at->dst_y, m_where.width(), m_where.height()) : m_where;
  std::free(at);
  return r;
}

bool OtherProgram::hasKeyboard() const {
  xcb_get_input_focus_reply_t *f = xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr);
  const bool mine = f && f->focus == m_window;
  std::free(f);
  return mine;
}

void OtherProgram::activate() {
  xcb_client_message_event_t event = {};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = m_window;
  event.type = atom("_NET_ACTIVE_WINDOW");
  event.data.data32[0] = 2;
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(m_c, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char *>(&event));
  xcb_flush(m_c);
}

void iconify(const QWidget *window) {
  askWindowManager(window, "WM_CHANGE_STATE", {3});  // IconicState
}

void activate(const QWidget *window) {
  // Source 2: the member, through a pager or task bar; no time of the
  // member's own.
  askWindowManager(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
}

void raise(const QWidget *window) {
  // As a task bar or xdotool does: the request to stack the window above
  // every other goes to the window manager, which raises its frame.
  xcb_connection_t *c = connection();
  const uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(c);
}

void toDesktop(const QWidget *window, int desktop) {
  // The trailing 2 names a pager as the source of the request, as in activate.
  askWindowManager(window, "_NET_WM_DESKTOP", {static_cast<uint32_t>(desktop), 2});
}

// The first word combines gravity 1, the bits 8 and 9 that say x and y are given, and source 2
// from bit 12 on: 1 + 256 + 512 + 8192 = 8961. The bits for width and height stay clear, so the
// size is kept. A negative coordinate passes through the unsigned cast as its two's complement.
void dragTo(const QWidget *window, const QPoint &frameTopLeft) {
  // North-west gravity (the frame's corner), x and y given, asked by the
  // member through a pager.
  askWindowManager(window, "_NET_MOVERESIZE_WINDOW",
                   {1 | (1 << 8) | (1 << 9) | (2 << 12), static_cast<uint32_t>(frameTopLeft.x()),
                    static_cast<uint32_t>(frameTopLeft.y())});
}

bool syncWithWindowManager() {
  // It takes no focus: the keyboard stays where the member and the
  // program left it.
  QWidget probe(nullptr, Qt::WindowDoesNotAcceptFocus);
  probe.setAttribute(Qt::WA_ShowWithoutActivating);
  probe.setWindowTitle(QStringLiteral("probe"));
  probe.resize(10, 10);
  probe.show();
  // The three conditions cover the chain in order: the window manager has set the state to normal,
  // the server shows the probe, and Qt has processed its exposure. False means that this did not
  // happen within 10 seconds, as when the window manager is held.
  const bool managed = waitUntil(
      [&] { return wmState(&probe) == 1 && onScreen(&probe) && probe.windowHandle()->isExposed(); }, 10000);
  probe.hide();
  return managed;
}

namespace {

// The process `pid` has stopped.
bool stopped(int pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  // The process name stands in parentheses and may itself contain spaces or a closing parenthesis,
  // so the last one is sought. In "42 (wm) T 1" it is at index 6, and the state letter two further
  // on, at 8.
  const qsizetype name = line.lastIndexOf(')');
  return name >= 0 && line.mid(name + 2, 1) == "T";
}

// The X server answers `c` within `ms`: no client holds it grabbed.
bool answersWithin(xcb_connection_t *c, int ms) {
  // Sends a harmless request and polls for its answer, because a blocking wait would hang for as
  // long as another client grabs the server.
  const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(c);
  xcb_flush(c);
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < ms) {
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    // True also when the request ended in an error, which counts as an answer; whichever of the
    // two pointers was filled is freed.
    if (xcb_poll_for_reply(c, cookie.sequence, &reply, &error)) {
      std::free(reply);
      std::free(error);
      return true;
    }
    // Sleeps until data arrives, but at most 10 ms, so that the time limit is looked at again.
    pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&socket, 1, 10);
  }
  // Tells xcb to throw the late reply away when it comes, since no one will collect it.
  xcb_discard_reply(c, cookie.sequence);
  return false;
}

}  // namespace

HeldWindowManager::HeldWindowManager() : m_connection(xcb_connect(nullptr, nullptr)) {
  const int pid = qEnvironmentVariableIntValue("TAVEMO_WM_PID");
  // An unset or non-numeric variable reads as 0. m_pid then stays 0, and the destructor sends no
  // signal.
  if (pid <= 0 || xcb_connection_has_error(m_connection)) return;
  m_pid = pid;
  // Lets the window manager finish earlier requests before it is stopped. This cannot be done
  // during the hold, when the call would run into its time limit.
  syncWithWindowManager();
  for (int attempt = 0; attempt < 20 && !m_held; ++attempt) {
    // What the last task (the probe going) left it to do.
    QTest::qWait(50);
    ::kill(m_pid, SIGSTOP);
    // Stopped in the middle of a task, it may hold the server grabbed: it
    // finishes the task, and is held again after it.
    m_held = waitUntil([&] { return stopped(m_pid); }, 1000) && answersWithin(m_connection, 300);
    // Without this a window manager stopped during a server grab would block every client. After
    // 20 failed attempts it is left running and held() is false.
    if (!m_held) ::kill(m_pid, SIGCONT);
  }
}

HeldWindowManager::~HeldWindowManager() {
  // Sent even if the hold failed; a process that is already running just goes on.
  if (m_pid > 0) ::kill(m_pid, SIGCONT);
  xcb_disconnect(m_connection);
}

void dragBy(QWidget *window, QPoint step, int steps) {
  const QPoint frame = frameOnScreen(window).topLeft();
  // The middle of the frame's top edge, 8 pixels down, to land on the title bar.
  const QPoint grip = frame + QPoint(window->frameGeometry().width() / 2, 8);
  QCursor::setPos(grip);
  waitUntil([&] { return QCursor::pos() == grip; }, 1000);
  for (int i = 1; i <= steps; ++i) {
    // Each position is counted from the start, not from where the window is now, so a move the
    // window manager adjusts does not shift the later ones. From x 100 with a step of 10, three
    // steps ask for 110, 120 and 130.
    QCursor::setPos(grip + i * step);
    waitUntil([&] { return QCursor::pos() == grip + i * step; }, 1000);
    dragTo(window, frame + i * step);
    syncWithWindowManager();
  }
  // The drag ends when the moves stop.
  QTest::qWait(kSnapQuietMs);
  syncWithWindowManager();
}

void snapshot(const QString &name, const QRect &part) {
  const QString folder = qEnvironmentVariable("TAVEMO_X11_SHOTS");
  if (folder.isEmpty()) return;
  QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The default, empty rectangle is not valid and so selects the whole screen; window id 0 stands
  // for the screen itself.
  const QPixmap shot = part.isValid() ? screen->grabWindow(0, part.x(), part.y(), part.width(), part.height())
                                      : screen->grabWindow(0);
  shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

Keyboard::Keyboard() : m_connection(xcb_connect(nullptr, nullptr)) {
  if (xcb_connection_has_error(m_connection)) return;
  const xcb_setup_t *setup = xcb_get_setup(m_connection);
  m_root = xcb_setup_roots_iterator(setup).data->root;
  reload();
}

void Keyboard::reload() {
  // Cleared first, so that if the mapping cannot be read the table is empty and strike returns
  // false instead of pressing keys of the old layout.
  m_keys.clear();
  if (xcb_connection_has_error(m_connection)) return;
  const xcb_setup_t *setup = xcb_get_setup(m_connection);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  Reply<xcb_get_keyboard_mapping_reply_t> map(
      xcb_get_keyboard_mapping_reply(
          m_connection,
          xcb_get_keyboard_mapping(m_connection, setup->min_keycode, static_cast<uint8_t>(count)), nullptr),
      &std::free);
  if (!map) return;
  const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
  const int perCode = map->keysyms_per_keycode;
  // A key's own symbol first, then the shifted one.
  for (int column = 0; column < std::min(perCode, 2); ++column)
    for (int i = 0; i < count; ++i) {
      // The symbols come as one row of `perCode` entries per keycode. With first 8 and perCode 7,
      // keycode 10 is row 2, and its shifted symbol is at 2 * 7 + 1 = 15.
      const xcb_keysym_t sym = syms[i * perCode + column];
      // The first entry wins. As the unshifted column is read first, a symbol that some key gives
      // without Shift is never typed with it.
      if (sym != 0 && !m_keys.contains(sym))
        m_keys.insert(sym, {static_cast<uint8_t>(first + i), column == 1});
    }
}

Keyboard::~Keyboard() {
  xcb_disconnect(m_connection);
}

uint32_t Keyboard::focus() {
  if (xcb_connection_has_error(m_connection)) return 0;
  Reply<xcb_get_input_focus_reply_t> f(
      xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
  if (!f || f->focus == XCB_NONE || f->focus == XCB_INPUT_FOCUS_POINTER_ROOT || f->focus == m_root) return 0;
  return f->focus;
}

bool Keyboard::press(QChar character) {
  constexpr uint32_t kReturn = 0xff0d;
  constexpr uint32_t kTab = 0xff09;
  // For printable ASCII the keysym equals the character code, so only Return and Tab need a value
  // of their own. Other characters are refused even if the layout has a key for them.
  const uint32_t sym = character == u'\n' ? kReturn : character == u'\t' ? kTab : character.unicode();
  if (sym != kReturn && sym != kTab && (sym < 0x20 || sym > 0x7e)) return false;
  return strike(sym);
}

bool Keyboard::pressUp() {
  constexpr uint32_t kUp = 0xff52;
  return strike(kUp);
}

// Only queues the event; the caller's round trip sends it.
void Keyboard::fake(uint8_t type, uint8_t code) {
  xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

bool Keyboard::strike(uint32_t sym) {
  constexpr uint32_t kShift = 0xffe1;
  const auto key = m_keys.constFind(sym);
  const auto shift = m_keys.constFind(kShift);
  // Checked before anything is sent, so a failure never leaves a key or Shift down. For 'A' on a
  // US layout the events are Shift down, A down, A up, Shift up.
  if (key == m_keys.cend() || (key->shift && shift == m_keys.cend())) return false;
  if (key->shift) fake(XCB_KEY_PRESS, shift->code);
  fake(XCB_KEY_PRESS, key->code);
  fake(XCB_KEY_RELEASE, key->code);
  if (key->shift) fake(XCB_KEY_RELEASE, shift->code);
  roundTrip(m_connection);
  return true;
}

bool Keyboard::windowManagerRead() {
  // It answers a request for a frame's size by setting the size on the
  // window, and reads what comes to it in turn: once the size is there, it
  // has read every key pressed before the request.
  const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
  const xcb_window_t window = xcb_generate_id(m_connection);
  // Never mapped: it exists only to carry the answer. It is created on the connection that sent
  // the keys, so the server handles those before the message.
  xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = request;
  xcb_send_event(m_connection, 0, m_root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char *>(&message));
  xcb_flush(m_connection);
  const bool read = waitUntil(
      [&] {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4),
                nullptr),
            &free);
        // The answer is four numbers, one for each side of the frame; until it is set the property
        // has no values.
        return reply && reply->value_len == 4;
      },
      60000);
  xcb_destroy_window(m_connection, window);
  xcb_flush(m_connection);
  return read;
}

bool Keyboard::altTab() {
  constexpr uint32_t kAlt = 0xffe9;
  constexpr uint32_t kTab = 0xff09;
  const auto alt = m_keys.constFind(kAlt);
  const auto tab = m_keys.constFind(kTab);
  if (alt == m_keys.cend() || tab == m_keys.cend()) return false;
  // The window manager opens its switcher at Tab by taking the keyboard,
  // and ends it when Alt comes up. Alt goes up only once the switcher has
  // the keyboard: an Alt let go before a busy window manager took it goes
  // to the window in use, and the switcher would then hold every key after.
  // The switcher has the keyboard while no one else can take it.
  const auto keyboardTaken = [this] {
    // Tries to take the keyboard itself: the server refuses with AlreadyGrabbed while another
    // client has it.
    const xcb_grab_keyboard_cookie_t cookie = xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&free)> reply(
        xcb_grab_keyboard_reply(m_connection, cookie, nullptr), &free);
    const bool taken = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    // The attempt succeeded, so no one held the keyboard. It has to be given back at once, or this
    // probe would itself keep keys from the window in use.
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
      xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
      roundTrip(m_connection);
    }
    return taken;
  };
  fake(XCB_KEY_PRESS, alt->code);
  roundTrip(m_connection);
  QTest::qWait(50);
  fake(XCB_KEY_PRESS, tab->code);
  fake(XCB_KEY_RELEASE, tab->code);
  roundTrip(m_connection);
  // A grab of ours that meets the window manager's makes its switch a
  // plain one, which ends by itself, and Alt then comes up in the window
  // in use, where it opens the menu bar: the grab is tried only once the
  // window manager has read the Tab.
  if (!windowManagerRead()) {
    // Alt must come up on this path too, or it stays down on the server for whatever is typed
    // next.
    fake(XCB_KEY_RELEASE, alt->code);
    roundTrip(m_connection);
    return false;
  }
  // The result is not used: Alt is released whether or not the switcher was seen within the 5
  // seconds.
  waitUntil(keyboardTaken, 5000);
  fake(XCB_KEY_RELEASE, alt->code);
  roundTrip(m_connection);
  // The switcher gave the keyboard back.
  return waitUntil([&] { return !keyboardTaken(); }, 10000);
}

bool Keyboard::typeAccented(const QString &text, int keyMs) {
  // The dead keys by the combining accent they type.
  const QHash<char16_t, uint32_t> deadKeys{{0x300, 0xfe50}, {0x301, 0xfe51}, {0x302, 0xfe52}};
  for (QChar c : text) {
    // Decomposition splits an accented letter into the letter and its combining accent: é becomes
    // e and U+0301, which selects dead key 0xfe51, and then e is pressed. A letter with an accent
    // not in the table, such as ñ, goes to press whole, which refuses it; what came before it has
    // been typed by then.
    const QString bare = QString(c).normalized(QString::NormalizationForm_D);
    const uint32_t dead = bare.size() == 2 ? deadKeys.value(bare[1].unicode()) : 0;
    if (dead && !strike(dead)) return false;
    if (dead) QTest::qWait(keyMs);
    if (!press(dead ? bare[0] : c)) return false;
    QTest::qWait(keyMs);
  }
  return true;
}

namespace {

bool setLayout(const QStringList &arguments) {
  // Waits for the program to end. A program that cannot be started or crashes gives a negative
  // code, so it counts as failure too.
  return QProcess::execute(QStringLiteral("setxkbmap"), arguments) == 0;
}

}  // namespace

// Keeps a reference to the keyboard and reloads it in the destructor, so the keyboard has to
// outlive this object.
EuropeanLayout::EuropeanLayout(Keyboard &keyboard) : m_keyboard(keyboard) {
  m_ok = setLayout(
      {QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("intl")});
  m_keyboard.reload();
  // The program reads the new layout from the X server's notice of it.
  QTest::qWait(300);
}

EuropeanLayout::~EuropeanLayout() {
  // Sets plain US rather than the layout found at the start, so these objects do not nest.
  setLayout({QStringLiteral("-layout"), QStringLiteral("us")});
  m_keyboard.reload();
  QTest::qWait(300);
}

Mouse::Mouse() : m_connection(xcb_connect(nullptr, nullptr)) {
  if (xcb_connection_has_error(m_connection)) return;
  m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
}

Mouse::~Mouse() {
  xcb_disconnect(m_connection);
}

bool Mouse::usable() const {
  if (xcb_connection_has_error(m_connection)) return false;
  // The result belongs to xcb's cache for the connection and must not be freed. The first call may
  // wait for the server.
  const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_connection, &xcb_test_id);
  return ext && ext->present;
}

void Mouse::fake(uint8_t type, uint8_t detail, const QPoint &at) {
  xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, static_cast<int16_t>(at.x()),
                      static_cast<int16_t>(at.y()), 0);
  xcb_flush(m_connection);
}

void Mouse::moveTo(const QPoint &at) {
  // Detail 0 makes the position absolute on the root rather than relative to the pointer.
  fake(XCB_MOTION_NOTIFY, 0, at);
}

void Mouse::press() {
  // Button 1 is the left one. A button event ignores the position, so it happens wherever the
  // pointer is: call moveTo first.
  fake(XCB_BUTTON_PRESS, 1);
}

void Mouse::release() {
  fake(XCB_BUTTON_RELEASE, 1);
}

void Mouse::sync() {
  roundTrip(m_connection);
}

void Mouse::clickAt(const QPoint &at) {
  moveTo(at);
  press();
  release();
  // The server has handled the click by now; the program may still have to read it.
  sync();
}

}  // namespace xdesktop
