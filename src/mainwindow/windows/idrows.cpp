/*
 * Serves a flat table to a view from a list of ids, fetching each text through the m_text callback
 * when it is asked for. Every change to m_ids is announced to the view with the matching begin and
 * end calls or layout signals, which keeps its selection on the right rows. insertSorted()
 * searches by halves, so the rows must already be in the order of the `before` it is given; after
 * a change of order, sort() has to run first.
 */
#include "mainwindow/windows/idrows.h"

#include <QSet>

#include <algorithm>

IdRows::IdRows(QStringList headers, Text text, QObject *parent)
    : QAbstractTableModel(parent), m_headers(std::move(headers)), m_text(std::move(text)) {}

int IdRows::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int IdRows::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant IdRows::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_ids.size()) return {};
  if (role == Qt::DisplayRole) return m_text(m_ids[index.row()], index.column());
  if (role == Qt::DecorationRole && index.column() == 0 && !m_icon.isNull()) return m_icon;
  return {};
}

QVariant IdRows::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_headers.value(section);
  return {};
}

QString IdRows::text(int row, int column) const {
  return row >= 0 && row < m_ids.size() ? m_text(m_ids[row], column) : QString();
}

// A new list is assigned because QList::clear() would keep the memory of a long result.
void IdRows::clear() {
  beginResetModel();
  m_ids = QList<quint64>();
  endResetModel();
}

// With "b" and "d" shown in ascending order, adding "c" (id 2), "c" (id 3) and "a" (id 4) sorts
// the new ids to 4, 3, 2. Id 4 goes in at row 0, then 3 and 2 together at rows 2 and 3, giving a,
// b, c, c, d.
void IdRows::insertSorted(QList<quint64> ids, const Before &before) {
  if (ids.isEmpty()) return;
  // Added one after another, the last of the rows that tie comes first.
  std::reverse(ids.begin(), ids.end());
  std::stable_sort(ids.begin(), ids.end(), before);
  // Each run of new rows that lands between the same two rows goes in at
  // once; the place of the next run is looked for past the last one.
  qsizetype from = 0;
  for (qsizetype i = 0; i < ids.size();) {
    const auto place = std::partition_point(m_ids.cbegin() + from, m_ids.cend(),
                                            [&](quint64 shown) { return before(shown, ids[i]); });
    const qsizetype at = place - m_ids.cbegin();
    // The run goes on while the shown row at `at` does not belong above the next new row; a tie
    // therefore also lands above it.
    qsizetype end = i + 1;
    while (end < ids.size() && (at == m_ids.size() || !before(m_ids[at], ids[end]))) ++end;
    beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + end - i - 1));
    m_ids.insert(at, end - i, 0);
    std::copy(ids.cbegin() + i, ids.cbegin() + end, m_ids.begin() + at);
    endInsertRows();
    from = at + end - i;
    i = end;
  }
}

void IdRows::remove(const QList<quint64> &ids, QItemSelectionModel *selection) {
  if (ids.isEmpty()) return;
  // Ids that have no row are simply not found below, so the caller may pass results that were
  // never shown.
  const QSet<quint64> gone(ids.cbegin(), ids.cend());
  if (selection && selection->currentIndex().isValid() &&
      gone.contains(m_ids.value(selection->currentIndex().row())))
    selection->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
  // Runs of rows that go, from the last up, so the places above stay.
  for (qsizetype row = m_ids.size() - 1; row >= 0;) {
    if (!gone.contains(m_ids[row])) {
      --row;
      continue;
    }
    qsizetype first = row;
    while (first > 0 && gone.contains(m_ids[first - 1])) --first;
    beginRemoveRows({}, static_cast<int>(first), static_cast<int>(row));
    m_ids.remove(first, row - first + 1);
    endRemoveRows();
    row = first - 1;
  }
}

// Views store their persistent indexes on the first signal, so the list of them is taken after it.
// Their ids are noted before sorting, since a row number means another row afterwards: if id 7
// moves from row 0 to row 3, its index is moved to row 3. Ids must be unique, as rowOf holds one
// row for each.
void IdRows::sort(const Before &before) {
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList kept = persistentIndexList();
  QList<quint64> keptIds;
  keptIds.reserve(kept.size());
  for (const QModelIndex &index : kept) keptIds.append(m_ids.value(index.row()));
  std::stable_sort(m_ids.begin(), m_ids.end(), before);
  QHash<quint64, int> rowOf;
  rowOf.reserve(m_ids.size());
  for (qsizetype row = 0; row < m_ids.size(); ++row) rowOf.insert(m_ids[row], static_cast<int>(row));
  QModelIndexList moved;
  moved.reserve(kept.size());
  for (qsizetype i = 0; i < kept.size(); ++i) moved.append(index(rowOf.value(keptIds[i]), kept[i].column()));
  changePersistentIndexList(kept, moved);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
