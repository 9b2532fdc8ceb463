#pragma once

#include <QString>

class QWidget;

// A window's placement in section "Sizes": "<name>.top", ".left", ".height",
// ".width" (twips) and ".WindowState", the name being the window's object
// name, or its class name when it has none.
QString FormName(const QWidget *window);
// Applies the stored placement within the primary screen, the whole window
// inside the available area of the screen it lands on; positionOnly keeps
// the window's size. A window with nothing stored stays where the window
// manager puts it, and from then on keeps the place it is left at.
void RestoreFormPos(QWidget *window, bool positionOnly);
// Stores the placement; a hidden window stores only ".WindowState" = "1".
void SaveFormPos(QWidget *window);
