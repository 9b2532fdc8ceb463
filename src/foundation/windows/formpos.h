#pragma once

#include <QString>

class QWidget;

// A window's placement in section "Sizes": "<name>.top", ".left", ".height",
// ".width" (twips) and ".WindowState", the name being the window's object
// name, or its class name when it has none.
QString FormName(const QWidget *window);
// Applies the stored placement within the primary screen; positionOnly keeps
// the window's size.
void RestoreFormPos(QWidget *window, bool positionOnly);
// Stores the placement; a hidden window stores only ".WindowState" = "1".
void SaveFormPos(QWidget *window);
