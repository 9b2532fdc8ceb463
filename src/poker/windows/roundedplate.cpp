/*
 * Paints a filled rounded rectangle from the colours and measures given at construction.
 */
#include "poker/windows/roundedplate.h"

#include <QPainter>

RoundedPlate::RoundedPlate(const Look &look, QWidget *parent) : QWidget(parent), m_look(look) {}

void RoundedPlate::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen straddles its path, so the path moves inward by half the edge: width 1 and radius 6 give
  // an inset of 0.5 and a radius of 5.5.
  const qreal half = m_look.edgeWidth / 2.0;
  p.setPen(QPen(m_look.edge, m_look.edgeWidth));
  p.setBrush(m_look.fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_look.radius - half, m_look.radius - half);
}
