#pragma once

#include <QList>
#include <QPair>
#include <QPoint>

// Magnetic windows: while a registered window is dragged or resized its
// edges jump to the work area's edges and to the other registered windows
// within SnapWidth pixels; windows touching their parent (directly or through
// touching siblings) are glued to it and travel with it. Pure geometry: the
// windows, the screen and the cursor come from a Desktop.
class cMagneticWnd {
 public:
  using Handle = quintptr;

  // A screen rectangle in pixels; right and bottom lie just outside it.
  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    Rect moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const Rect &) const = default;
  };

  class Desktop {
   public:
    virtual ~Desktop() = default;
    virtual bool isWindow(Handle window) const = 0;
    virtual Rect windowRect(Handle window) const = 0;
    virtual bool isMaximized(Handle window) const = 0;
    // The screen less the panels.
    virtual Rect workArea() const = 0;
    virtual QPoint cursor() const = 0;
    // Moves glued windows to new top-left corners, all in one step.
    virtual void moveWindows(const QList<QPair<Handle, QPoint>> &moves) = 0;
  };

  // Sizing edges, as the dragged border.
  enum Edge { Left = 1, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };

  explicit cMagneticWnd(Desktop *desktop) : m_desktop(desktop) {}

  // False, changing nothing, for a window already registered, a handle that
  // is no window, or a parent that is neither 0 nor a window.
  bool AddWindow(Handle window, Handle parent = 0);
  // False when the window is not registered; its children lose their parent.
  bool RemoveWindow(Handle window);
  void CheckGlueing() { UpdateGlueing(); }
  int SnapWidth() const { return m_snapWidth; }
  void setSnapWidth(int pixels) { m_snapWidth = pixels; }

  // The steps of a drag of one registered window.
  void EnterSizeMove(Handle window);
  // The same when the start is learnt only after the first step: the window
  // stood at `before` while the cursor was at `cursorAtStart`.
  void EnterSizeMove(Handle window, const Rect &before, QPoint cursorAtStart);
  Rect OnSizing(Handle window, Rect proposed, int edge);
  Rect OnMoving(Handle window, Rect proposed);
  void ExitSizeMove() { UpdateGlueing(); }

  bool isRegistered(Handle window) const { return FindWindowIndex(window) != 0; }
  bool isGlued(Handle window) const;
  Handle parentOf(Handle window) const;
  int count() const { return static_cast<int>(m_windows.size()) - 1; }

  static bool RectsTouch(const Rect &a, const Rect &b);
  // The border a resize drags, from the rectangle before and after a step:
  // only the borders that moved count, so a top-only drag is Top.
  static int DraggedEdge(const Rect &before, const Rect &after);

 private:
  struct WindowEntry {
    Handle hWnd = 0;
    Handle hWndParent = 0;
    bool glued = false;
  };

  void UpdateGlueing();
  int FindWindowIndex(Handle window) const;
  // Step 3 of a move: the offsets that make `r` line up with `target`.
  void snapOffsets(const Rect &r, const Rect &target, int &dx, int &dy) const;
  // Where window `w`, which stood at `start`, may go towards `r` while it
  // carries glued windows: nowhere that takes one of them (or itself) out of
  // the work area.
  Rect keepGroupInside(int w, const Rect &start, const Rect &r) const;

  Desktop *m_desktop;
  QList<WindowEntry> m_windows{WindowEntry{}};  // entry 0 stands for the work area
  QList<Rect> m_rects{Rect{}};
  int m_snapWidth = 10;
  QPoint m_anchor;
  QPoint m_offset;
  QPoint m_current;
};
