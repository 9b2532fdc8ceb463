#pragma once

#include <QRect>
#include <QString>

#include <optional>

// Where a window stood, in twips (15 per pixel), and the rules that decide
// which stored measures are restored and which are stored, against the size
// of the primary screen. Edges are 32-bit: wide screens do not overflow.
namespace Placement {

struct Geometry {
  qint64 left = 0;
  qint64 top = 0;
  qint64 width = 0;
  qint64 height = 0;
  bool operator==(const Geometry &) const = default;
};

struct Screen {
  qint64 width = 0;
  qint64 height = 0;
};

// The stored measures; a missing key or one that is no number is empty.
struct Stored {
  std::optional<double> top, left, height, width;
};

// What to store when a window closes: its state ("1" for a hidden window)
// and each measure that lies within the bounds.
struct ToSave {
  int windowState = 0;  // 0 normal, 1 minimised, 2 maximised
  std::optional<qint64> top, left, height, width;
};

// A stored text read as a number; empty when it is none.
std::optional<double> number(const QString &text);

Geometry restore(const Geometry &current, const Stored &stored, const Screen &screen, bool positionOnly);
ToSave save(bool visible, int windowState, const Geometry &current, const Screen &screen);

// `frame` moved (and no more) so that it lies wholly inside `area`; a frame
// wider or taller than the area keeps to the area's left or top edge.
QRect fitInto(const QRect &frame, const QRect &area);

// Where a window whose frame is `size` opens beside its parent's frame, and
// where the parent then stands: edge to edge, as the snapping glues a
// window to its parent, tops level, on the parent's right or, with no room
// there, on its left, inside `area`. With room on neither side the window
// takes the side with more room at the area's edge and the parent moves
// over to meet it; an area narrower than both leaves them overlapping.
struct Beside {
  QRect parent;
  QRect window;
};
Beside besideFrame(const QRect &parent, const QSize &size, const QRect &area);

}  // namespace Placement
