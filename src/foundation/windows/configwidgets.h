#pragma once

#include <QLabel>
#include <QMouseEvent>

// A label or colour sample that reports clicks, as the settings window's
// swatches and preview labels do.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 Q_SIGNALS:
  void clicked();

 protected:
  // Taken here, so a sample inside another sample does not open both pickers.
  void mousePressEvent(QMouseEvent *event) override {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    event->accept();
    Q_EMIT clicked();
  }
};
