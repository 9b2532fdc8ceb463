/*
 * Follows a mouse drag as four edge lines and reads whole-pixel rectangles from them; it also
 * finds a free screenshot file name. A press collapses the edges onto one point, and each move
 * rebuilds them from the anchor kept by that press. The rectangle queries use just the top and
 * left edges, which already span both directions.
 */
#include "directconnect/captureselection.h"

#include <QString>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Halves go to the even neighbour.
int roundEven(double v) {
  // Follows the floating-point rounding mode in force; under the default one 2.5 gives 2 and 3.5
  // gives 4.
  return static_cast<int>(std::nearbyint(v));
}

}  // namespace

void CaptureSelection::press(QPointF at, Button button) {
  m_top = m_left = m_right = m_bottom = {at, at};
  m_dragging = button == Button::Left;
  // The anchor is whole, while the edges hold the exact press point until the first move replaces
  // them.
  m_anchor = QPoint(roundEven(at.x()), roundEven(at.y()));
}

bool CaptureSelection::move(QPointF at) {
  if (!m_dragging) return false;
  const QPointF anchor(m_anchor);
  m_top = {anchor, QPointF(at.x(), anchor.y())};
  m_left = {anchor, QPointF(anchor.x(), at.y())};
  m_right = {QPointF(at.x(), anchor.y()), at};
  m_bottom = {QPointF(anchor.x(), at.y()), at};
  return true;
}

QRect CaptureSelection::band() const {
  const int left = roundEven(std::min({m_top.a.x(), m_top.b.x(), m_left.a.x(), m_left.b.x()}));
  const int top = roundEven(std::min({m_top.a.y(), m_top.b.y(), m_left.a.y(), m_left.b.y()}));
  const QSize size = canvasSize();
  return QRect(left, top, size.width(), size.height());
}

QRect CaptureSelection::copyRect() const {
  // Read from the top and left edges only; both start at the anchor.
  const double xs[] = {m_top.a.x(), m_top.b.x(), m_left.a.x(), m_left.b.x()};
  const double ys[] = {m_top.a.y(), m_top.b.y(), m_left.a.y(), m_left.b.y()};
  int left = roundEven(xs[0]), right = left, top = roundEven(ys[0]), bottom = top;
  for (int i = 1; i < 4; ++i) {
    if (xs[i] < left) left = roundEven(xs[i]);
    if (xs[i] > right) right = roundEven(xs[i]);
    if (ys[i] < top) top = roundEven(ys[i]);
    if (ys[i] > bottom) bottom = roundEven(ys[i]);
  }
  // A click without a drag has equal ends, so a press at (10, 20) copies the one pixel there.
  if (right == left) right = left + 1;
  if (bottom == top) bottom = top + 1;
  return QRect(left, top, right - left, bottom - top);
}

QSize CaptureSelection::canvasSize() const {
  return QSize(roundEven(std::abs(m_top.b.x() - m_top.a.x())), roundEven(std::abs(m_left.b.y() - m_left.a.y())));
}

QString ScreenshotName(const QString &nick, const std::function<bool(const QString &name)> &exists) {
  // The int counter can step past 32767 and end the loop, where a 16-bit one would overflow.
  for (int n = 0; n <= std::numeric_limits<qint16>::max(); ++n) {
    const QString name = nick + QStringLiteral("_ss") + QString::number(n) + QStringLiteral(".jpg");
    if (!exists(name)) return name;
  }
  return {};
}
