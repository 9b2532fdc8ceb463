#pragma once

// The rows of a list view as a member sees them: how many there are, what
// a cell reads, the first row whose cell reads a text, and choosing rows.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QString>

namespace viewrows {

inline int count(const QAbstractItemView *view) {
  return view->model()->rowCount();
}

inline QString text(const QAbstractItemView *view, int row, int column = 0) {
  return view->model()->index(row, column).data().toString();
}

// -1 when no row's `column` reads `text` exactly.
inline int find(const QAbstractItemView *view, const QString &text, int column = 0) {
  for (int row = 0; row < count(view); ++row)
    if (viewrows::text(view, row, column) == text) return row;
  return -1;
}

// The row becomes the current one, and the only one selected, as a click
// makes it.
inline void choose(QAbstractItemView *view, int row) {
  view->setCurrentIndex(view->model()->index(row, 0));
}

// The row is selected too, as a Ctrl+click adds it.
inline void select(QAbstractItemView *view, int row) {
  view->selectionModel()->select(view->model()->index(row, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace viewrows
