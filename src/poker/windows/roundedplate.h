#pragma once

#include <QColor>
#include <QWidget>

// A plate of one colour inside a rounded edge of another, as the table
// shows its chat bubbles, the winner banner and the action panel. Painted
// by itself: a style sheet costs each widget under it far more memory.
class RoundedPlate : public QWidget {
 public:
  struct Look {
    QColor fill;
    QColor edge;
    int edgeWidth = 1;
    int radius = 0;
  };

  RoundedPlate(const Look &look, QWidget *parent);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  Look m_look;
};
