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

}  // namespace poker
