#pragma once

// A member's double click on a tree row, as the events Qt gets from the
// mouse: press, release, double click, release.

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

inline void doubleClickItem(QTreeWidget *tree, QTreeWidgetItem *item) {
  const QPoint at = tree->visualItemRect(item).center();
  const QPoint global = tree->viewport()->mapToGlobal(at);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &event);
  }
}
