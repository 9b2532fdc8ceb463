#pragma once

// Pages a member or a server may write within the page rules, of every shape
// that costs Qt the most to lay out, and a page of colours of a given size
// as the yardstick they are measured by. QtCore only: the profile benchmark
// uses them too.

#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>

namespace costlypages {

inline qsizetype SizeOf(const QString &page) {
  return page.toUtf8().size();
}

// Colours of about `bytes`, as a member's page of colours would be.
inline QString Colours(qsizetype bytes) {
  QString page;
  for (int i = 0; SizeOf(page) < bytes; ++i)
    page += QStringLiteral("<font color='#%1'>c</font>").arg(i * 83 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
  return page;
}

// One flat table of about `bytes`, rows of as many cells as there are rows.
inline QString FlatTable(qsizetype bytes, const QString &cell) {
  const int cells = static_cast<int>(bytes / cell.size());
  const int perRow = std::max(1, static_cast<int>(std::ceil(std::sqrt(double(cells)))));
  QString page = QStringLiteral("<table border=1>");
  for (int i = 0; i < cells; ++i) {
    if (i % perRow == 0) page += QStringLiteral("<tr>");
    page += cell;
  }
  return page + QStringLiteral("</table>");
}

inline QString SpanningCells(qsizetype bytes) {
  return FlatTable(bytes, QStringLiteral("<td colspan=16 rowspan=16>x</td>"));
}

inline QString PlainCells() {
  QString page = QStringLiteral("<table border=1>");
  for (int row = 0; row < 60; ++row)
    page += QStringLiteral("<tr>") + QStringLiteral("<td>x</td>").repeated(64);
  return page + QStringLiteral("</table>");
}

// Tables `depth` deep, each cell of a level holding the next level.
inline QString Nested(int depth, int wide) {
  if (depth == 0) return QStringLiteral("x");
  const QString inner = Nested(depth - 1, wide);
  QString page = QStringLiteral("<table border=1><tr>");
  for (int i = 0; i < wide; ++i) page += QStringLiteral("<td>") + inner + QStringLiteral("</td>");
  return page + QStringLiteral("</tr></table>");
}

// Lists fifteen deep (a list and its item a level), long lists at the
// bottom, and quotes 31 deep.
inline QString ListsAndQuotes() {
  QString page;
  for (int i = 0; i < 15; ++i) page += QStringLiteral("<ul><li>level %1").arg(i);
  for (int i = 0; i < 1500; ++i) page += QStringLiteral("<li>item %1").arg(i);
  page += QStringLiteral("</li></ul>").repeated(15);
  page += QStringLiteral("<blockquote>").repeated(31) + QStringLiteral("quoted words ").repeated(200) +
          QStringLiteral("</blockquote>").repeated(31);
  return page;
}

inline QString Pictures() {
  QString page;
  for (int i = 0; i < 400; ++i)
    page += QStringLiteral("<img src='http://e.example/p%1.png' width=2000 height=2000>").arg(i);
  return page;
}

// Tags of every kind opened and closed in no order, with words between.
inline QString TagSoup() {
  static const char *const kTags[] = {
      "b",  "i",  "u",  "font color=red", "p",  "div", "span", "center", "blockquote",
      "ul", "ol", "li", "table",          "tr", "td",  "h1",   "em",     "a href='http://e.example/'"};
  std::mt19937 random(83);
  QString page;
  for (int i = 0; i < 3000; ++i) {
    const QString tag = QLatin1String(kTags[random() % std::size(kTags)]);
    const unsigned pick = random() % 10;
    if (pick < 5)
      page += u'<' + tag + u'>';
    else if (pick < 8)
      page += QStringLiteral("</") + tag.section(u' ', 0, 0) + u'>';
    else
      page += QStringLiteral("word%1 ").arg(i);
  }
  return page;
}

inline QString CombiningMarks() {
  return QStringLiteral("a") + QString(8000, QChar(0x0301));
}

// A page of colours in one cell four tables deep: Qt lays a cell's content
// out twice for each table around it.
inline QString ColoursInTables() {
  return QStringLiteral("<table border=1><tr><td>").repeated(4) + Colours(29000) +
         QStringLiteral("</td></tr></table>").repeated(4);
}

// Colours as style attributes and a style sheet set them.
inline QString StyledColours() {
  QString page =
      QStringLiteral("<style>span { background-color: #F0E0D0 } .hot { font-weight: bold }</style>");
  for (int i = 0; SizeOf(page) < 29000; ++i)
    page += QStringLiteral("<span class='hot' style='color: #%1'>c</span>")
                .arg(i * 83 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
  return page;
}

// A style sheet of as many rules as it may hold, each one Qt would match
// against every element, over elements as deep as a page may nest them.
inline QString StyleSheetRules() {
  QString page = QStringLiteral("<style>");
  for (int i = 0; i < 40; ++i)
    page += QStringLiteral("span, .c%1, div span b, span.c%1 { color: #%2 }")
                .arg(i)
                .arg(i * 4099 % 0xFFFFFF, 6, 16, QLatin1Char('0'));
  page += QStringLiteral("</style>");
  for (int k = 0; k < 130; ++k)
    page += QStringLiteral("<span class='c%1'>").arg(k % 40).repeated(30) + QStringLiteral("x") +
            QStringLiteral("</span>").repeated(30);
  return page;
}

struct Shape {
  const char *name;
  QString page;
};

// Every shape, at the sizes that tell.
inline QList<Shape> Shapes() {
  return {
      {"SpanningCells/5.6KB", SpanningCells(5600)},
      {"SpanningCells/16.9KB", SpanningCells(16900)},
      {"SpanningCells/29KB", SpanningCells(29000)},
      {"PlainCells/3840", PlainCells()},
      {"ColumnSpans", FlatTable(29000, QStringLiteral("<td colspan=16>x</td>"))},
      {"RowSpans", FlatTable(29000, QStringLiteral("<td rowspan=16>x</td>"))},
      {"Nested/4deep/7wide", Nested(4, 7)},
      {"Nested/4deep/3wide/repeated", Nested(4, 3).repeated(12)},
      {"ListsAndQuotes/31deep", ListsAndQuotes()},
      {"Pictures/400/2000px", Pictures()},
      {"TagSoup", TagSoup()},
      {"CombiningMarks/8000", CombiningMarks()},
      {"ColoursInTables/4deep", ColoursInTables()},
      {"StyledColours", StyledColours()},
      {"StyleSheetRules", StyleSheetRules()},
  };
}

}  // namespace costlypages
