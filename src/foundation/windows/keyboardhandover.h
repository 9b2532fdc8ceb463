#pragma once

#include <functional>

class QWidget;

// Closes `window`, which the member used to ask for a place, once another
// window has the keyboard: the one `takeKeyboard` asks for it, or without
// one the place's own window as it comes forward. A focused window that goes
// away leaves the keyboard with no window until the window manager hands it
// on, and the keys typed meanwhile are lost; on X the keyboard has moved
// once the X server says so, not when Qt first counts another window
// active. A window without the keyboard closes at once; one the keyboard
// never leaves closes after a second.
void CloseOnceKeyboardMoves(QWidget *window, const std::function<void()> &takeKeyboard = {});

// `window` is asked for again: a close CloseOnceKeyboardMoves left waiting
// is called off.
void KeepOpen(QWidget *window);
