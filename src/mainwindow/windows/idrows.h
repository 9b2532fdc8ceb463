#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QList>
#include <QStringList>

#include <functional>

// The rows of a long sorted list as a view shows them: each row is an id, in
// the order shown, and its texts are read from where the window keeps them
// as the view paints it, so a row costs its id, not an item and a string for
// each cell. Rows go in where the order puts them and out by id, at the cost
// of the rows that change; what is current and selected stays so, unless it
// goes.
class IdRows : public QAbstractTableModel {
 public:
  // The text of a row's column.
  using Text = std::function<QString(quint64 id, int column)>;
  // Whether row `a` belongs above row `b`.
  using Before = std::function<bool(quint64 a, quint64 b)>;

  IdRows(QStringList headers, Text text, QObject *parent = nullptr);

  // The picture every row shows in its first column.
  void setIcon(const QIcon &icon) { m_icon = icon; }

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  quint64 idAt(int row) const { return m_ids.value(row); }
  QString text(int row, int column) const;

  void clear();
  // Adds rows in `before`'s order, which the rows shown are in: each where
  // `before` puts it, above the rows it ties with, as if they were added one
  // after another.
  void insertSorted(QList<quint64> ids, const Before &before);
  // Takes the rows of `ids` out. A current row of `selection` that goes
  // leaves none current (Qt would make a neighbour current).
  void remove(const QList<quint64> &ids, QItemSelectionModel *selection = nullptr);
  // Puts every row in `before`'s order; rows that tie keep theirs.
  void sort(const Before &before);

 private:
  QStringList m_headers;
  Text m_text;
  QIcon m_icon;
  QList<quint64> m_ids;  // in the order shown
};
