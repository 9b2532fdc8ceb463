#pragma once

#include <QList>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// Rows going into and out of a long sorted list at the cost of the rows that
// change: the list is never sorted whole and no row is made again. What is
// current and selected stays so, unless it goes.
namespace listrows {

// Whether row `a` belongs above row `b`.
using Before = std::function<bool(const QTreeWidgetItem *a, const QTreeWidgetItem *b)>;

// Adds `rows` (in no list yet) to the top level of `list`, whose rows are in
// `before`'s order: each where `before` puts it, above the rows it ties with,
// as if they were added one after another.
void insertSorted(QTreeWidget *list, QList<QTreeWidgetItem *> rows, const Before &before);
// Deletes top-level rows of `list`.
void remove(QTreeWidget *list, const QList<QTreeWidgetItem *> &rows);

}  // namespace listrows
