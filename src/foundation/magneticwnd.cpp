/*
 * Makes windows snap to each other and to the work area while they are dragged, and carries glued
 * child windows along with their parent. m_windows and m_rects run in parallel; index 0 stands for
 * the work area in m_rects and for "not found" in FindWindowIndex(), so windows count from 1.
 * UpdateGlueing() works out which windows are glued. EnterSizeMove() must come before OnMoving()
 * or OnSizing(), because those compare against the rectangles, and OnMoving() also uses the cursor
 * offset, stored when the drag began.
 */
#include "foundation/magneticwnd.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

bool cMagneticWnd::AddWindow(Handle window, Handle parent) {
  if (FindWindowIndex(window) != 0 || !m_desktop->isWindow(window)) return false;
  if (parent != 0 && !m_desktop->isWindow(parent)) return false;
  m_windows.append({window, parent, false});
  m_rects.append(Rect{});
  UpdateGlueing();
  return true;
}

bool cMagneticWnd::RemoveWindow(Handle window) {
  const int index = FindWindowIndex(window);
  if (index == 0) return false;
  // Both lists lose the same index, or each later window would be paired with another's rectangle.
  // Children of the window are left without a parent and so cannot be glued.
  m_windows.removeAt(index);
  m_rects.removeAt(index);
  for (WindowEntry &e : m_windows)
    if (e.hWndParent == window) e.hWndParent = 0;
  UpdateGlueing();
  return true;
}

bool cMagneticWnd::isGlued(Handle window) const {
  const int index = FindWindowIndex(window);
  return index != 0 && m_windows[index].glued;
}

cMagneticWnd::Handle cMagneticWnd::parentOf(Handle window) const {
  const int index = FindWindowIndex(window);
  return index != 0 ? m_windows[index].hWndParent : 0;
}

int cMagneticWnd::FindWindowIndex(Handle window) const {
  if (window == 0) return 0;
  for (int i = 1; i < m_windows.size(); ++i)
    if (m_windows[i].hWnd == window) return i;
  return 0;
}

bool cMagneticWnd::RectsTouch(const Rect &a, const Rect &b) {
  const Rect u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
  // The box around both may be no larger than the two together. Widths of 100 and 80 side by side
  // span 180 and pass; a gap of one pixel makes 181 and fails.
  if (u.width() > a.width() + b.width() || u.height() > a.height() + b.height()) return false;
  // One window over another is no touch, whatever coordinates they share.
  if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) return false;
  return a.left == b.left || a.left == b.right || a.right == b.left || a.right == b.right || a.top == b.top ||
         a.top == b.bottom || a.bottom == b.top || a.bottom == b.bottom;
}

void cMagneticWnd::UpdateGlueing() {
  const int n = count();
  for (int i = 1; i <= n; ++i) {
    m_rects[i] = m_desktop->windowRect(m_windows[i].hWnd);
    m_windows[i].glued = false;
  }
  for (int i = 1; i <= n; ++i) {
    if (m_windows[i].hWndParent == 0) continue;
    const int p = FindWindowIndex(m_windows[i].hWndParent);
    m_windows[i].glued = RectsTouch(m_rects[p], m_rects[i]);
  }
  // A window touching a glued sibling is glued too, through chains.
  for (int round = 0; round < n; ++round) {
    // One pass can miss a window listed before the sibling that glues it. Each round that changes
    // anything glues at least one more window, so n rounds reach the end of the longest chain.
    for (int i = 1; i <= n; ++i) {
      if (!m_windows[i].glued) continue;
      for (int j = 1; j <= n; ++j) {
        if (j == i || m_windows[j].hWndParent != m_windows[i].hWndParent || m_windows[j].glued) continue;
        m_windows[j].glued = RectsTouch(m_rects[i], m_rects[j]);
      }
    }
  }
}

void cMagneticWnd::EnterSizeMove(Handle window) {
  const Rect work = m_desktop->workArea();
  m_rects[0] = work;
  for (int i = 1; i <= count(); ++i) {
    const Handle h = m_windows[i].hWnd;
    // A maximised window counts as the work area itself, so others snap to the edges of that.
    m_rects[i] = m_desktop->isMaximized(h) ? work : m_desktop->windowRect(h);
    if (h == window) {
      m_anchor = m_desktop->cursor();
      const QPoint now = m_desktop->cursor();
      // With the left edge at 300 and the cursor at 340 the offset is -40; OnMoving() then puts
      // the edge at 460 for a cursor at 500.
      m_offset = QPoint(m_rects[i].left - now.x(), m_rects[i].top - now.y());
    }
  }
}

void cMagneticWnd::EnterSizeMove(Handle window, const Rect &before, QPoint cursorAtStart) {
  // Fills in the other windows' rectangles; the dragged window's own and the cursor position are
  // then replaced by those from the start of the drag.
  EnterSizeMove(window);
  const int w = FindWindowIndex(window);
  if (w == 0) return;
  m_rects[w] = before;
  m_anchor = cursorAtStart;
  m_offset = QPoint(before.left - cursorAtStart.x(), before.top - cursorAtStart.y());
}

cMagneticWnd::Rect cMagneticWnd::OnSizing(Handle window, Rect p, int edge) {
  // Distances are measured from the edges as they came in, so a snap to one window does not draw
  // the edge on to the next. With several in reach, the last in the list wins.
  const Rect t = p;
  const int s = m_snapWidth;
  const bool leftEdge = edge == Left || edge == TopLeft || edge == BottomLeft;
  const bool rightEdge = edge == Right || edge == TopRight || edge == BottomRight;
  const bool topEdge = edge == Top || edge == TopLeft || edge == TopRight;
  const bool bottomEdge = edge == Bottom || edge == BottomLeft || edge == BottomRight;
  for (int i = 0; i <= count(); ++i) {
    if (i != 0 && m_windows[i].hWnd == window) continue;
    const Rect &r = m_rects[i];
    // Only windows within reach on the other axis count. With s at 10, an edge at 491 snaps to 500
    // and one at 490 stays.
    if (p.top < r.bottom + s && p.bottom > r.top - s) {
      if (leftEdge) {
        if (std::abs(t.left - r.left) < s)
          p.left = r.left;
        else if (std::abs(t.left - r.right) < s)
          p.left = r.right;
      }
      if (rightEdge) {
        if (std::abs(t.right - r.left) < s)
          p.right = r.left;
        else if (std::abs(t.right - r.right) < s)
          p.right = r.right;
      }
    }
    if (p.left < r.right + s && p.right > r.left - s) {
      if (topEdge) {
        if (std::abs(t.top - r.top) < s)
          p.top = r.top;
        else if (std::abs(t.top - r.bottom) < s)
          p.top = r.bottom;
      }
      if (bottomEdge) {
        if (std::abs(t.bottom - r.top) < s)
          p.bottom = r.top;
        else if (std::abs(t.bottom - r.bottom) < s)
          p.bottom = r.bottom;
      }
    }
  }
  return p;
}

void cMagneticWnd::snapOffsets(const Rect &r, const Rect &target, int &dx, int &dy) const {
  // dx and dy are settled apart and written only on a hit, so a later target overrides an earlier
  // one. A left edge at 108 near a right edge at 100 gives dx = -8.
  const int s = m_snapWidth;
  if (r.top < target.bottom + s && r.bottom > target.top - s) {
    if (std::abs(r.left - target.left) < s)
      dx = target.left - r.left;
    else if (std::abs(r.left - target.right) < s)
      dx = target.right - r.left;
    else if (std::abs(r.right - target.left) < s)
      dx = target.left - r.right;
    else if (std::abs(r.right - target.right) < s)
      dx = target.right - r.right;
  }
  if (r.left < target.right + s && r.right > target.left - s) {
    if (std::abs(r.top - target.top) < s)
      dy = target.top - r.top;
    else if (std::abs(r.top - target.bottom) < s)
      dy = target.bottom - r.top;
    else if (std::abs(r.bottom - target.top) < s)
      dy = target.top - r.bottom;
    else if (std::abs(r.bottom - target.bottom) < s)
      dy = target.bottom - r.bottom;
  }
}

cMagneticWnd::Rect cMagneticWnd::OnMoving(Handle window, Rect r) {
  const int w = FindWindowIndex(window);
  m_current = m_desktop->cursor();
  // Where the cursor alone puts the window, without earlier snaps.
  r = r.moved(m_current.x() + m_offset.x() - r.left, m_current.y() + m_offset.y() - r.top);
  const auto gluedChild = [&](int i) {
    return i != 0 && w != 0 && m_windows[i].glued && m_windows[i].hWndParent == window;
  };
  int dx = 0;
  int dy = 0;
  for (int i = 0; i <= count(); ++i) {
    // The window's own stored rectangle and the children it carries are no targets, or it would
    // stick to its own group.
    if ((i != 0 && i == w) || gluedChild(i)) continue;
    snapOffsets(r, m_rects[i], dx, dy);
  }
  // The group also snaps when one of its glued windows nears another window.
  const QPoint travel = m_current - m_anchor;
  for (int c = 1; c <= count(); ++c) {
    if (!gluedChild(c)) continue;
    // m_rects stays as it was when the drag began, so the whole travel is added to it, not the
    // last step.
    const Rect child = m_rects[c].moved(travel.x(), travel.y());
    for (int j = 0; j <= count(); ++j) {
      if (j == c || m_windows[j].glued || (j != 0 && j == w)) continue;
      snapOffsets(child, m_rects[j], dx, dy);
    }
  }
  r = r.moved(dx, dy);
  if (w != 0) {
    const Rect &start = m_rects[w];
    r = keepGroupInside(w, start, r);
    QList<QPair<Handle, QPoint>> moves;
    for (int c = 1; c <= count(); ++c) {
      if (!gluedChild(c)) continue;
      // Each child shifts by as much as the parent has from its start, snaps and limits included,
      // so the group keeps its shape.
      moves.append({m_windows[c].hWnd,
                    QPoint(m_rects[c].left + r.left - start.left, m_rects[c].top + r.top - start.top)});
    }
    if (!moves.isEmpty()) m_desktop->moveWindows(moves);
  }
  return r;
}

cMagneticWnd::Rect cMagneticWnd::keepGroupInside(int w, const Rect &start, const Rect &r) const {
  const Rect &work = m_rects[0];
  // Each window allows the travel that keeps it inside, or at least no
  // further out than it stood when the drag began.
  int minX = std::numeric_limits<int>::min(), maxX = std::numeric_limits<int>::max();
  int minY = minX, maxY = maxX;
  const auto allow = [&](const Rect &at) {
    // The minimum is never above 0 and the maximum never below it, as std::clamp needs. With the
    // work area ending at 1000, a right edge that began at 980 allows 20 to the right; one that
    // began at 1030 allows 0 but may come back.
    minX = std::max(minX, std::min(0, work.left - at.left));
    maxX = std::min(maxX, std::max(0, work.right - at.right));
    minY = std::max(minY, std::min(0, work.top - at.top));
    maxY = std::min(maxY, std::max(0, work.bottom - at.bottom));
  };
  bool carries = false;
  for (int c = 1; c <= count(); ++c) {
    if (!m_windows[c].glued || m_windows[c].hWndParent != m_windows[w].hWnd) continue;
    allow(m_rects[c]);
    carries = true;
  }
  // A window that carries no glued children may be dragged past the work area.
  if (!carries) return r;
  allow(start);
  return start.moved(std::clamp(r.left - start.left, minX, maxX), std::clamp(r.top - start.top, minY, maxY));
}

int cMagneticWnd::DraggedEdge(const Rect &before, const Rect &after) {
  // The left and top edges win when both of a pair changed; when nothing changed the answer is
  // Right.
  const bool left = after.left != before.left;
  const bool right = !left && after.right != before.right;
  const bool top = after.top != before.top;
  const bool bottom = !top && after.bottom != before.bottom;
  if (top) return left ? TopLeft : right ? TopRight : Top;
  if (bottom) return left ? BottomLeft : right ? BottomRight : Bottom;
  return left ? Left : Right;
}
