#pragma once

#include "foundation/htmlfragment.h"

#include <QHash>
#include <QList>

// What a page's tables cost Qt to lay out, followed while the sanitiser
// writes the page: each place of a table's grid (Qt gives every column of
// every row a place, spans included), every block, other element and
// character inside it, and all of that again for each table around it (Qt
// lays a cell out at its widest and again at its width, and each table in
// it as often). Counted in the work of laying out one character.
namespace html {

class TableWork {
 public:
  // A table's start tag, at `token` of the fragment written.
  void openTable(qsizetype token);
  void row();
  // A cell of the innermost table's row, spanning `wide` columns and `high`
  // rows; a grid past `most` work is no longer followed.
  void cell(int wide, int high, qint64 most);
  // What is written inside the open tables: an element, a character.
  void element(const QString &name);
  void character();
  void closeTable();

  // Tables laid out in the page's order while the work stays within `most`;
  // the others shown flattened, each of their parts a block, their content
  // kept. A table counts before those inside it, so the outer shapes stay.
  void flatten(Fragment &fragment, qint64 most) const;

 private:
  // A table's grid as Qt builds it: a cell takes the first column of its row
  // that no cell above still spans, and as many as it spans.
  struct Table {
    explicit Table(qsizetype start) : token(start) {}
    qint64 places() const;

    qsizetype token;  // its start tag in the fragment
    qint64 content = 0;
    qint64 rows = 0;
    qint64 lastRow = 0;  // one past the last row a cell spans
    qint64 columns = 0;
    qint64 column = 0;        // where the row's next cell goes
    QList<qint64> spannedTo;  // each column: the first row no cell covers
    bool huge = false;        // past any page's work: its grid is no longer followed
  };

  QList<Table> m_open;              // outermost first
  QHash<qsizetype, qint64> m_work;  // each closed table's own, by its start tag
};

}  // namespace html
