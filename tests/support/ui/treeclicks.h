#pragma once

// A member's double click on a tree row, as the events Qt gets from the
// mouse: press, release, double click, release.

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

inline void doubleClickRow(QAbstractItemView *view, const QModelIndex &row) {
  const QPoint at = view->visualRect(row).center();
  const QPoint global = view->viewport()->mapToGlobal(at);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
  }
}

inline void doubleClickItem(QTreeWidget *tree, QTreeWidgetItem *item) {
  doubleClickRow(tree, tree->indexFromItem(item));
}
