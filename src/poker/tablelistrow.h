#pragma once

#include "connection/inpoker.h"

#include <QString>

// One row of the table list as the member sees it, made from a table of
// the server's listing.
namespace poker {

// The small picture of a row.
enum class TableIcon { Open = 1, Protected = 2, Full = 3 };

struct TableListEntry {
  QString players;  // "5/8"
  TableIcon icon = TableIcon::Open;
  QString name;
  QString description;  // "No Description" for a blank one
  QString sortKey;      // "300" protected, "101".."108" by free seats, "200" full

  static TableListEntry from(const in::TableListing::Row &row);
};

// A protected table first, then a table with a free seat, else a full one.
TableIcon TableListIcon(const in::TableListing::Row &row);
int TableSortKey(const in::TableListing::Row &row);

}  // namespace poker
