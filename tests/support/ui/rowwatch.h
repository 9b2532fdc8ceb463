#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

// What a row of a window does from the watch's making: how often its
// `label` is resized and its `holder` laid out again. A row at rest does
// neither.
struct RowWatch : QObject {
  RowWatch(QWidget *label, QWidget *holder) : label(label), holder(holder) {
    label->installEventFilter(this);
    holder->installEventFilter(this);
  }
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == label && event->type() == QEvent::Resize) ++resizes;
    if (watched == holder && event->type() == QEvent::LayoutRequest) ++layouts;
    return false;
  }
  QWidget *label;
  QWidget *holder;
  int resizes = 0;
  int layouts = 0;
};
