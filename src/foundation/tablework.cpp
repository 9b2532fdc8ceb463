/*
 * Prices each table of a page while the page is written, then turns the tables that cost too much
 * into plain blocks. openTable, row, cell, element, character and closeTable follow the tags in
 * page order on a stack of open tables, and closeTable files the price under the start tag's token
 * index. flatten looks prices up by that index, so it needs the same fragment with no tokens added
 * or removed before a table.
 */
#include "foundation/tablework.h"

#include <QStringList>

#include <limits>

namespace html {

namespace {

constexpr qint64 kPlaceWork = 100;
constexpr qint64 kBlockWork = 75;
constexpr qint64 kElementWork = 4;

bool isTablePart(const QString &name) {
  return name == QLatin1String("table") || name == QLatin1String("thead") || name == QLatin1String("tbody") ||
         name == QLatin1String("tfoot") || name == QLatin1String("tr") || name == QLatin1String("td") ||
         name == QLatin1String("th");
}

// Elements Qt lays out as blocks of their own. A flattened table's parts
// become blocks: they count as blocks before as after, so a second pass
// over the page finds the same work.
bool isBlock(const QString &name) {
  static const QStringList blocks = {
      QStringLiteral("p"),   QStringLiteral("div"),    QStringLiteral("h1"), QStringLiteral("h2"),
      QStringLiteral("h3"),  QStringLiteral("h4"),     QStringLiteral("h5"), QStringLiteral("h6"),
      QStringLiteral("ul"),  QStringLiteral("ol"),     QStringLiteral("li"), QStringLiteral("blockquote"),
      QStringLiteral("pre"), QStringLiteral("center"), QStringLiteral("hr"), QStringLiteral("body")};
  return isTablePart(name) || blocks.contains(name);
}

}  // namespace

void TableWork::openTable(qsizetype token) {
  m_open.append(Table(token));
}

void TableWork::row() {
  if (m_open.isEmpty()) return;
  Table &table = m_open.last();
  ++table.rows;
  table.column = 0;
}

void TableWork::cell(int wide, int high, qint64 most) {
  if (m_open.isEmpty() || m_open.last().huge) return;
  Table &t = m_open.last();
  // Skips columns still covered from above. After a cell two rows high in row 0, spannedTo[0] is
  // 2, so row 1's first cell goes to column 1.
  const qint64 row = qMax<qint64>(t.rows, 1) - 1;
  while (t.column < t.spannedTo.size() && t.spannedTo[t.column] > row) ++t.column;
  const qint64 end = t.column + wide;
  if (t.spannedTo.size() < end) t.spannedTo.resize(end, 0);
  for (; t.column < end; ++t.column) t.spannedTo[t.column] = row + high;
  t.columns = qMax(t.columns, end);
  t.lastRow = qMax(t.lastRow, row + high);
  t.huge = t.places() * kPlaceWork > most;
}

void TableWork::element(const QString &name) {
  const qint64 work = isBlock(name) ? kBlockWork : kElementWork;
  // Every open table is charged, not just the innermost, so an outer table's content already
  // includes that of the tables inside it.
  for (Table &table : m_open) table.content += work;
}

void TableWork::character() {
  for (Table &table : m_open) ++table.content;
}

void TableWork::closeTable() {
  if (m_open.isEmpty()) return;
  const Table table = m_open.takeLast();
  // Two rows of three columns cost 6 * 100, plus the content.
  m_work.insert(table.token, table.places() * kPlaceWork + table.content);
}

qint64 TableWork::Table::places() const {
  // The 32-bit maximum stands for a grid no longer followed; it leaves room in 64 bits for the
  // multiplication in closeTable and the doubling in flatten. Otherwise a cell spanning below the
  // last row still adds its rows.
  return huge ? std::numeric_limits<qint32>::max() : qMax(rows, lastRow) * columns;
}

void TableWork::flatten(Fragment &fragment, qint64 most) const {
  qint64 left = most;
  QList<bool> open;  // each open table kept or flattened, innermost last
  int kept = 0;
  for (qsizetype i = 0; i < fragment.size(); ++i) {
    Token &token = fragment[i];
    if ((token.kind != Token::Kind::Open && token.kind != Token::Kind::Close) || !isTablePart(token.name))
      continue;
    bool keep = open.isEmpty() || open.last();
    if (token.name == QLatin1String("table") && token.kind == Token::Kind::Open) {
      // Each kept table around this one doubles its price: 600 inside two kept tables counts as
      // 2400. Flattened ones around it add nothing.
      const qint64 work = m_work.value(i) << kept;
      keep = work <= left;
      if (keep) {
        left -= work;
        ++kept;
      }
      open.append(keep);
    } else if (token.name == QLatin1String("table") && !open.isEmpty()) {
      keep = open.takeLast();
      if (keep) --kept;
    }
    // Tokens are replaced one for one, so the indexes in m_work stay right for the tables that
    // follow.
    if (!keep)
      token = token.kind == Token::Kind::Open ? Token::open(QStringLiteral("div"), QStringLiteral("<div>"))
                                              : Token::close(QStringLiteral("div"));
  }
}

}  // namespace html
