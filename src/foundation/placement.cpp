/*
 * Turns stored window measures into a geometry and back, and keeps window frames inside an area.
 * number filters the raw texts; restore and save then judge each measure separately, so one that
 * is out of bounds does not discard the others.
 */
#include "foundation/placement.h"

#include <cmath>

namespace Placement {

std::optional<double> number(const QString &text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // The limit also keeps the later llround calls within what a 64-bit integer holds.
  if (!ok || !std::isfinite(v) || std::fabs(v) > 2147483647.0) return std::nullopt;
  return v;
}

Geometry restore(const Geometry &current, const Stored &stored, const Screen &screen, bool positionOnly) {
  Geometry out = current;
  const double height = stored.height.value_or(static_cast<double>(current.height));
  const double width = stored.width.value_or(static_cast<double>(current.width));
  const double top = stored.top.value_or(static_cast<double>(current.top));
  const double left = stored.left.value_or(static_cast<double>(current.left));
  if (!positionOnly) {
    if (height > 0 && height < screen.height) out.height = std::llround(height);
    if (width > 0 && width < screen.width) out.width = std::llround(width);
  }
  if (top >= 0 && top <= screen.height) out.top = std::llround(top);
  if (left >= 0 && left <= screen.width) out.left = std::llround(left);
  return out;
}

ToSave save(bool visible, int windowState, const Geometry &current, const Screen &screen) {
  ToSave out;
  if (!visible) {
    out.windowState = 1;
    return out;
  }
  out.windowState = windowState;
  if (current.top > 0 && current.top < screen.height) out.top = current.top;
  // The left edge is stored only with more than 2000 twips, about 133 pixels, between it and the
  // screen's right.
  if (current.left > 0 && screen.width - current.left > 2000) out.left = current.left;
  out.height = current.height;
  out.width = current.width;
  return out;
}

QRect fitInto(const QRect &frame, const QRect &area) {
  if (!area.isValid()) return frame;
  QRect out = frame;
  // QRect's right() is x + width - 1, hence the + 1. The outer qMax wins when the frame is too
  // wide, which keeps it at the left edge.
  out.moveLeft(qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width())));
  out.moveTop(qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height())));
  return out;
}

Beside besideFrame(const QRect &parent, const QSize &size, const QRect &area) {
  Beside out{parent, fitInto(QRect(QPoint(parent.x() + parent.width(), parent.y()), size), area)};
  if (!area.isValid()) return out;
  const int roomRight = area.x() + area.width() - (parent.x() + parent.width());
  const int roomLeft = parent.x() - area.x();
  if (roomRight >= size.width()) return out;
  if (roomLeft >= size.width()) {
    out.window.moveLeft(parent.x() - size.width());
    return out;
  }
  if (parent.width() + size.width() > area.width()) return out;
  // With an area 1000 wide from 0, a parent at 300 of width 500 and a window of 400, the room is
  // 200 right and 300 left: the window goes to 0 and the parent to 400.
  if (roomRight >= roomLeft) {
    out.window.moveLeft(area.x() + area.width() - size.width());
    out.parent.moveLeft(out.window.x() - parent.width());
  } else {
    out.window.moveLeft(area.x());
    out.parent.moveLeft(area.x() + size.width());
  }
  return out;
}

}  // namespace Placement
