#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

// The rectangle a member drags out on the frozen screen. Every press puts the
// four edges on the press point; only the left button starts a drag, and a
// drag moves the edges from the anchor to the pointer.
class CaptureSelection {
 public:
  enum class Button { Left, Right, Middle };

  void press(QPointF at, Button button);
  // False when no drag is running (the press was not the left button).
  bool move(QPointF at);
  bool dragging() const { return m_dragging; }
  void stopDragging() { m_dragging = false; }

  // The rubber band the member sees while dragging.
  QRect band() const;
  // What a release copies: the rectangle between the anchor and the last
  // pointer position, whatever the direction, at least 1 x 1 pixel.
  QRect copyRect() const;
  // The canvas the copy goes into: the edge lengths, which may be 0.
  QSize canvasSize() const;

 private:
  struct Line {
    QPointF a;
    QPointF b;
  };
  QPoint m_anchor;
  Line m_top, m_left, m_right, m_bottom;  // the four edges
  bool m_dragging = false;
};

// "<nick>_ss<n>.jpg" with the smallest n from 0 for which `exists` says no;
// empty when every n up to 32767 is taken.
QString ScreenshotName(const QString &nick, const std::function<bool(const QString &name)> &exists);
