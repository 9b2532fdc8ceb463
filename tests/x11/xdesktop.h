#pragma once

#include <QChar>
#include <QHash>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class QWidget;
struct xcb_connection_t;

// What the X server and the window manager say about a window, asked
// directly rather than through Qt, which may believe otherwise.
namespace xdesktop {

// A test on the X display and window manager that withdesktop.sh starts:
// skipped on any other platform, begun once the window manager has the
// screen.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
};

// Longer than the snapping's wait for the end of a drag.
inline constexpr int kSnapQuietMs = 600;

// "x,y wxh", for messages.
QString rectText(const QRect &r);

// Checks that the room window's frame opened beside the buddy list's: not
// over it, edge to edge on one side, their tops level, both wholly in
// `area`. Returns where each stands, for later messages.
std::string expectBeside(const QRect &roomFrame, const QRect &mainFrame, const QRect &area);

// A window manager has taken the screen (it announces itself on the root).
bool windowManagerRunning();
// WM_STATE as the window manager set it: 0 withdrawn (or none), 1 normal,
// 3 iconic.
int wmState(const QWidget *window);
// The names in _NET_WM_STATE, for messages.
QString netWmState(const QWidget *window);
// Something of the window is on screen: the window itself, or the frame the
// window manager put around it.
bool onScreen(const QWidget *window);
// The outer rectangle on the screen: the window manager's frame, or the
// window itself when it has none.
QRect frameOnScreen(const QWidget *window);
// Whether the window manager stacks `upper` (its frame) above `lower`.
bool stackedAbove(const QWidget *upper, const QWidget *lower);
// The top-level window that `window` (an X window id) lies in, as Qt knows
// it, or null: which of the program's windows has the X input focus.
QWidget *programWindow(uint32_t window);
// A window of another program: a connection of its own to the X server,
// so the window manager frames and focuses it as any other client's.
class OtherProgram {
 public:
  explicit OtherProgram(const QRect &where);
  ~OtherProgram();
  OtherProgram(const OtherProgram &) = delete;
  OtherProgram &operator=(const OtherProgram &) = delete;
  bool shown() const;  // framed and mapped by the window manager
  bool hasKeyboard() const;
  QRect rect() const;  // where the window manager put it
  uint32_t id() const { return m_window; }
  // Picked without a click, as Alt+Tab or a task bar picks it.
  void activate();

 private:
  xcb_connection_t *m_c = nullptr;
  uint32_t m_window = 0;
  QRect m_where;
};
// Counts the times the window or its present frame is mapped, seen through
// a connection of its own, so nothing Qt does with its events can hide one.
class MapWatch {
 public:
  explicit MapWatch(const QWidget *window);
  ~MapWatch();
  MapWatch(const MapWatch &) = delete;
  MapWatch &operator=(const MapWatch &) = delete;
  // The maps since the watch began, up to now; -1 without a connection.
  int maps();

 private:
  xcb_connection_t *m_connection;
  uint32_t m_window;
  uint32_t m_frame;
  int m_maps = 0;
};

// Asks the window manager to minimise the window, as its own minimise
// button or a task bar does, behind Qt's back.
void iconify(const QWidget *window);
// Asks the window manager to give the window the focus, as the member
// clicking it or picking it in a task bar does.
void activate(const QWidget *window);
// Asks the window manager to bring the window to the top, as a task bar
// does for the window already in use.
void raise(const QWidget *window);
// Asks the window manager to put the window on virtual desktop `desktop`
// (from 0), as the member does through a pager.
void toDesktop(const QWidget *window, int desktop);
// Asks the window manager to move the window's frame there, as a member
// dragging its title bar does, behind Qt's back.
void dragTo(const QWidget *window, const QPoint &frameTopLeft);
// Waits until the window manager has handled every request made so far,
// and Qt every event that came of them: a probe window is mapped after
// them, the window manager handles requests in order and Qt events in
// order, and Qt is waited on until it has the probe's exposure.
bool syncWithWindowManager();

// The window manager held, as a loaded machine holds it: from the start to
// the end of the hold it handles nothing, and what the program asks of it
// waits, while the X server goes on. It is held between two of its tasks,
// never with the server grabbed. Needs withdesktop.sh.
class HeldWindowManager {
 public:
  HeldWindowManager();
  ~HeldWindowManager();
  HeldWindowManager(const HeldWindowManager &) = delete;
  HeldWindowManager &operator=(const HeldWindowManager &) = delete;
  bool held() const { return m_held; }

 private:
  xcb_connection_t *m_connection;
  int m_pid = 0;
  bool m_held = false;
};

// The member drags the window by its title bar from where it stands, `step`
// pixels at a time, `steps` times: the pointer goes along and the window
// manager moves the frame after it; then the pointer rests until the drag
// has ended.
void dragBy(QWidget *window, QPoint step, int steps);

// The whole screen, or `part` of it, as a PNG named `name` in the folder
// TAVEMO_X11_SHOTS names, to look at; nothing when it is not set.
void snapshot(const QString &name, const QRect &part = {});

// A member at the keyboard: each key pressed and released through the X
// server's test extension, which sends it to the window that has the X
// input focus as it handles the key. Where the window manager gave the
// focus decides where a key goes, as for a real keyboard; a key with no
// window to go to is lost. A connection of its own.
class Keyboard {
 public:
  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard &) = delete;
  Keyboard &operator=(const Keyboard &) = delete;
  // Presses the key of `character` (printable ASCII, '\n' for Return or
  // '\t' for Tab),
  // with Shift where the keyboard needs it; false when it has no key.
  bool press(QChar character);
  // Presses the Up arrow.
  bool pressUp();
  // Presses the key of keysym `sym` (a dead key's), as `press` does.
  bool pressKeysym(uint32_t sym) { return strike(sym); }
  // Types `text` with the dead keys of a European layout (see
  // EuropeanLayout): a letter with a grave, acute or circumflex accent as
  // the accent's dead key, then the letter; waits `keyMs` after each key.
  bool typeAccented(const QString &text, int keyMs);
  // Presses the key of keysym `sym` (a dead key's, Escape's) through the X
  // server's test extension, as the device itself does; false when the
  // keyboard has no such key.
  bool strike(uint32_t sym);
  // Holds Alt and presses Tab, as the member switches windows through the
  // window manager, through the test extension; false when the window
  // manager never read the Tab.
  bool altTab();
  // Reads the keyboard's keys again, after its layout changed.
  void reload();
  // The window that has the input focus, or 0 for none, the root or the
  // pointer's window.
  uint32_t focus();

 private:
  void fake(uint8_t type, uint8_t code);
  // The window manager has read every key pressed so far.
  bool windowManagerRead();

  xcb_connection_t *m_connection;
  uint32_t m_root = 0;
  struct Key {
    uint8_t code = 0;
    bool shift = false;
  };
  QHash<uint32_t, Key> m_keys;  // by keysym
};

// The keyboard layout of a member who types accents with dead keys (US
// international: ' and ` are dead keys) while it lives, on the X server
// and in the program; the US layout again after.
class EuropeanLayout {
 public:
  explicit EuropeanLayout(Keyboard &keyboard);
  ~EuropeanLayout();
  EuropeanLayout(const EuropeanLayout &) = delete;
  EuropeanLayout &operator=(const EuropeanLayout &) = delete;
  bool ok() const { return m_ok; }

 private:
  Keyboard &m_keyboard;
  bool m_ok = false;
};

// A member's mouse: the pointer moved and the left button pressed and
// released through the X server's test extension, as the device itself
// would, so the window manager grabs, drags and frames as it does for a
// hand on the mouse. A connection of its own; each call is sent at once,
// without waiting for anyone to handle it.
class Mouse {
 public:
  Mouse();
  ~Mouse();
  Mouse(const Mouse &) = delete;
  Mouse &operator=(const Mouse &) = delete;
  // False when the X server has no test extension.
  bool usable() const;
  void moveTo(const QPoint &at);
  void press();
  void release();
  // Waits until the X server has every event sent so far.
  void sync();
  // Presses and releases the left button at `at`.
  void clickAt(const QPoint &at);

 private:
  void fake(uint8_t type, uint8_t detail, const QPoint &at = {});

  xcb_connection_t *m_connection;
  uint32_t m_root = 0;
};

}  // namespace xdesktop
