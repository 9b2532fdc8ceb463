#pragma once

class QWidget;

// Esc pressed anywhere in `window` that the widget with the focus leaves
// alone closes the window, as its Cancel button and its close box do.
void closeOnEscape(QWidget *window);
