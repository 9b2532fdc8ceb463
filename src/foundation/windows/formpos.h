#pragma once

#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

// A window's placement in section "Sizes": "<name>.top", ".left", ".height",
// ".width" (twips) and ".WindowState", the name being the window's object
// name, or its class name when it has none.
QString FormName(const QWidget *window);
// Applies the stored placement within the primary screen, the whole window
// inside the available area of the screen it lands on; positionOnly keeps
// the window's size. A window with nothing stored stays where the window
// manager puts it, and from then on keeps the place it is left at. False
// when nothing is stored.
bool RestoreFormPos(QWidget *window, bool positionOnly);
// The same, size included, for a window the snapping glues to `parent`: with
// nothing stored it opens beside the parent, edge to edge
// (Placement::besideFrame, which may move the parent over), when the parent
// is on screen at its first show.
void RestoreFormPosBeside(QWidget *window, QWidget *parent);
// Stores the placement; a hidden window stores only ".WindowState" = "1".
void SaveFormPos(QWidget *window);
// The window's frame where the window system has it. The widget learns its
// frame only when it moves or resizes: a window framed where it was put
// knows it only through its platform window.
QRect FrameOnScreen(const QWidget *window);
// Moves the window so that its frame, of `frame` margins, has its corner at
// `corner`: move() takes off the frame Qt knows of, which is none before
// the window is framed and may be older than the window system's.
void MoveFrameTo(QWidget *window, QPoint corner, const QMargins &frame);
