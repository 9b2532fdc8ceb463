#pragma once

#include <functional>

class QObject;
class QWidget;

// Runs `step` once, on the turn of the event loop after `window` was first
// painted, so that work the window does not need waits until it is on
// screen. A window hidden before it was ever painted runs the step then.
// Nothing runs when the window or `context` goes first.
void AfterFirstPaint(QWidget *window, QObject *context, std::function<void()> step);
