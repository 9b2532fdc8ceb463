#include "mainwindow/windows/listrows.h"

#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

namespace listrows {

namespace {

// One row at a time moves every row below it; past this many the whole
// list is taken out and put back once.
constexpr qsizetype kOneByOne = 64;

// The list's rows, taken out with what was current and selected.
struct Taken {
  QList<QTreeWidgetItem *> rows;
  QTreeWidgetItem *current = nullptr;
  QList<QTreeWidgetItem *> selected;
};

Taken takeAll(QTreeWidget *list) {
  Taken t;
  t.current = list->currentItem();
  t.selected = list->selectedItems();
  t.rows = list->invisibleRootItem()->takeChildren();
  return t;
}

void putBack(QTreeWidget *list, const Taken &t, const QSet<QTreeWidgetItem *> &gone = {}) {
  list->addTopLevelItems(t.rows);
  if (t.current && !gone.contains(t.current))
    list->setCurrentItem(t.current, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem *row : t.selected)
    if (!gone.contains(row)) row->setSelected(true);
}

}  // namespace

void insertSorted(QTreeWidget *list, QList<QTreeWidgetItem *> rows, const Before &before) {
  if (rows.size() <= kOneByOne) {
    QTreeWidgetItem *top = list->invisibleRootItem();
    for (QTreeWidgetItem *row : std::as_const(rows)) {
      int low = 0;
      int high = top->childCount();
      while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(top->child(middle), row))
          low = middle + 1;
        else
          high = middle;
      }
      top->insertChild(low, row);
    }
    return;
  }
  // Added one after another, the last of the rows that tie comes first.
  std::reverse(rows.begin(), rows.end());
  std::stable_sort(rows.begin(), rows.end(), before);
  Taken t = takeAll(list);
  QList<QTreeWidgetItem *> merged;
  merged.reserve(t.rows.size() + rows.size());
  std::merge(rows.cbegin(), rows.cend(), t.rows.cbegin(), t.rows.cend(), std::back_inserter(merged), before);
  t.rows = merged;
  putBack(list, t);
}

void remove(QTreeWidget *list, const QList<QTreeWidgetItem *> &rows) {
  if (rows.isEmpty()) return;
  const QSet<QTreeWidgetItem *> gone(rows.cbegin(), rows.cend());
  if (rows.size() <= kOneByOne) {
    // Qt would make a neighbour current; a current row that goes leaves none.
    if (gone.contains(list->currentItem())) list->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    qDeleteAll(rows);
    return;
  }
  Taken t = takeAll(list);
  t.rows.removeIf([&gone](QTreeWidgetItem *row) { return gone.contains(row); });
  putBack(list, t, gone);
  qDeleteAll(rows);
}

}  // namespace listrows
