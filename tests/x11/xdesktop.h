#pragma once

#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;
struct xcb_connection_t;

// What the X server and the window manager say about a window, asked
// directly rather than through Qt, which may believe otherwise.
namespace xdesktop {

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
// Asks the window manager to move the window's frame there, as a member
// dragging its title bar does, behind Qt's back.
void dragTo(const QWidget *window, const QPoint &frameTopLeft);
// Waits until the window manager has handled every request made so far,
// and Qt every event that came of them: a probe window is mapped after
// them, the window manager handles requests in order and Qt events in
// order, and Qt is waited on until it has the probe's exposure.
bool syncWithWindowManager();

}  // namespace xdesktop
