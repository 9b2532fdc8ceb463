/*
 * Turns a listed table into display texts, a picture and a sort key, and stores such rows
 * compactly. TableRows::assign() splits each entry between the packed texts and the numbers, and
 * row() joins the halves again. Both stores share one index, so they must be filled and cleared
 * together.
 */
#include "poker/tablelistrow.h"

#include "connection/wirefields.h"
#include "poker/cards.h"

#include <cmath>

namespace poker {

TableIcon TableListIcon(const in::TableListing::Row &row) {
  if (row.isProtected) return TableIcon::Protected;
  return row.players < kSeats ? TableIcon::Open : TableIcon::Full;
}

int TableSortKey(const in::TableListing::Row &row) {
  switch (TableListIcon(row)) {
    case TableIcon::Protected:
      return 300;
    case TableIcon::Open:
      // Emptier tables sort higher; the count's integer part counts.
      return 100 + (kSeats - static_cast<int>(std::floor(std::max(row.players, -1e6))));
    case TableIcon::Full:
      break;
  }
  return 200;
}

TableListEntry TableListEntry::from(const in::TableListing::Row &row) {
  TableListEntry e;
  e.players = row.playersText + QStringLiteral("/8");
  e.icon = TableListIcon(row);
  e.name = row.name;
  e.description =
      wire::trimSpacesText(row.description).isEmpty() ? QStringLiteral("No Description") : row.description;
  e.sortKey = QString::number(TableSortKey(row));
  return e;
}

void TableRows::assign(const QList<TableListEntry> &rows) {
  clear();
  qsizetype characters = 0;
  // The characters are counted first so that the text store can reserve its room once.
  for (const TableListEntry &e : rows) characters += e.players.size() + e.name.size() + e.description.size();
  m_texts.reserve(rows.size(), characters);
  m_rows.reserve(rows.size());
  for (const TableListEntry &e : rows) {
    m_texts.append({e.players, e.name, e.description});
    m_rows.append({e.icon, e.sortKey.toInt()});
  }
}

void TableRows::clear() {
  m_texts.clear();
  m_rows = QList<Numbers>();
}

TableListEntry TableRows::row(int index) const {
  TableListEntry e;
  // An index out of range gives a default entry with empty texts.
  if (index < 0 || index >= size()) return e;
  e.players = m_texts.text(index, 0);
  e.name = m_texts.text(index, 1);
  e.description = m_texts.text(index, 2);
  e.icon = m_rows[index].icon;
  e.sortKey = QString::number(m_rows[index].sortKey);
  return e;
}

QList<TableListEntry> TableRows::all() const {
  QList<TableListEntry> rows;
  rows.reserve(size());
  for (int i = 0; i < size(); ++i) rows.append(row(i));
  return rows;
}

}  // namespace poker
