#pragma once

class QWidget;

// Closes `window`, which the member used to ask for a place, once another
// window has the keyboard: the place's own as it comes forward, or one the
// member turns to. Until then the keys typed in it are the place's. A
// focused window that goes away leaves the keyboard with no window until the
// window manager hands it on, and the keys typed meanwhile are lost; on X
// the keyboard has moved once the X server says so, not when Qt first counts
// another window active. A window without the keyboard closes at once.
void CloseOnceKeyboardMoves(QWidget *window);

// `window` is asked for again: a close CloseOnceKeyboardMoves left waiting
// is called off.
void KeepOpen(QWidget *window);
// What `window` asked for came to nothing: a close CloseOnceKeyboardMoves
// left waiting comes now.
void CloseHandedOver(QWidget *window);
