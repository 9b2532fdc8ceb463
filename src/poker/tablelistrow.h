#pragma once

#include "connection/inpoker.h"
#include "foundation/packedtexts.h"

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

// The rows the table list keeps: each row's texts packed with the others',
// its picture and order key beside them. A row is made again from them
// when it is read.
class TableRows {
 public:
  // Replaces every row with `rows`, in their order.
  void assign(const QList<TableListEntry> &rows);
  void clear();
  int size() const { return static_cast<int>(m_rows.size()); }
  TableListEntry row(int index) const;
  QList<TableListEntry> all() const;

 private:
  struct Numbers {
    TableIcon icon = TableIcon::Open;
    int sortKey = 0;
  };
  PackedTexts m_texts{3};  // players, name, description
  QList<Numbers> m_rows;
};

// A protected table first, then a table with a free seat, else a full one.
TableIcon TableListIcon(const in::TableListing::Row &row);
int TableSortKey(const in::TableListing::Row &row);

}  // namespace poker
