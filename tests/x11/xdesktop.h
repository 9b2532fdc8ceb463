#pragma once

#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;

// What the X server and the window manager say about a window, asked
// directly rather than through Qt, which may believe otherwise.
namespace xdesktop {

// A window manager has taken the screen (it announces itself on the root).
bool windowManagerRunning();
// WM_STATE as the window manager set it: 0 withdrawn (or none), 1 normal,
// 3 iconic.
int wmState(const QWidget *window);
// Something of the window is on screen: the window itself, or the frame the
// window manager put around it.
bool onScreen(const QWidget *window);
// The outer rectangle on the screen: the window manager's frame, or the
// window itself when it has none.
QRect frameOnScreen(const QWidget *window);
// Waits until the window manager has handled every request made so far: a
// probe window is mapped after them, and the window manager handles
// requests in order.
bool syncWithWindowManager();

}  // namespace xdesktop
