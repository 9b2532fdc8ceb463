#pragma once

class QWidget;

// Makes the shown `window` a box of the whole program: the window manager
// keeps it over every window of the program, whichever the member raises
// (a click into a window already in use, its title bar, a task bar), and
// lets another program's windows come over it. On X it says it stands for
// the program's group of windows; elsewhere it does nothing.
void KeepOverTheProgram(QWidget *window);
