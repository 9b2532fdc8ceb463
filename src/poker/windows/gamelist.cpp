#include "poker/windows/gamelist.h"

#include "connection/outpoker.h"
#include "foundation/chatsettings.h"
#include "poker/windows/tablelobby.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

#include <algorithm>

#include <array>

namespace {

// A small table seen from above: green with a free seat, red when full, and
// a padlock over it when it asks for a password.
QIcon drawTableIcon(poker::TableIcon kind) {
  QPixmap pix(16, 16);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor felt = kind == poker::TableIcon::Full ? QColor(170, 40, 40) : QColor(30, 130, 60);
  p.setPen(QPen(QColor(90, 50, 20), 1.5));
  p.setBrush(felt);
  p.drawEllipse(QRectF(1.5, 4.5, 13, 9));
  if (kind == poker::TableIcon::Protected) {
    p.setPen(QPen(QColor(60, 60, 60), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(5, 1, 6, 7), 0, 180 * 16);
    p.setPen(QPen(QColor(90, 70, 10), 1));
    p.setBrush(QColor(235, 190, 40));
    p.drawRoundedRect(QRectF(4, 5, 8, 7), 1.5, 1.5);
  }
  return QIcon(pix);
}

// Once per kind: a list of many tables shares three pictures.
QIcon tableIcon(poker::TableIcon kind) {
  static const std::array<QIcon, 3> pictures{drawTableIcon(poker::TableIcon::Open),
                                             drawTableIcon(poker::TableIcon::Protected),
                                             drawTableIcon(poker::TableIcon::Full)};
  return pictures.at(static_cast<int>(kind) - 1);
}

QString columnText(const poker::TableListEntry &e, int column) {
  switch (column) {
    case 0:
      return e.players;
    case 1:
      return e.name;
    case 2:
      return e.description;
    case 3:
      return e.sortKey;
    default:
      return {};
  }
}

ListDialog::Look look() {
  ListDialog::Look look;
  look.objectName = QStringLiteral("gameList");
  look.title = QStringLiteral("Tavemo Texas Hold'em Tables");
  look.joining = QStringLiteral("Joining Table");
  look.headers = {QStringLiteral("Players"), QStringLiteral("Table Name"), QStringLiteral("Description"),
                  QStringLiteral("sorting")};
  look.columnWidths = {64, 150, 200, 0};
  look.nameColumn = 1;
  look.hiddenColumn = 3;
  look.fillColumn = 2;
  look.widthsKey = ChatSettings::ColumnList::Table;
  look.size = QSize(470, 340);
  look.progressSize = QSize(230, 80);
  return look;
}

}  // namespace

gameList::gameList(TableLobby &lobby, QWidget *parent)
    : ListDialog(look(), lobby.services().settings, parent), m_lobby(lobby) {
  // Fullest tables first.
  list()->header()->setSortIndicator(m_sortColumn, m_sortOrder);
}

gameList::~gameList() = default;

void gameList::FillTableList(const QList<in::TableListing::Row> &rows) {
  QList<poker::TableListEntry> entries;
  entries.reserve(rows.size());
  for (const in::TableListing::Row &r : rows) entries.append(poker::TableListEntry::from(r));
  sortRows(entries);
  rowsChanging();
  m_rows.assign(entries);
  rowsChanged(-1);
}

QString gameList::cellText(int row, int column) const {
  return row >= 0 && row < m_rows.size() ? columnText(m_rows.row(row), column) : QString();
}

int gameList::rowIcon(int row) const {
  return row >= 0 && row < m_rows.size() ? static_cast<int>(m_rows.row(row).icon) : 0;
}

QIcon gameList::rowPicture(int row) const {
  return row >= 0 && row < m_rows.size() ? tableIcon(m_rows.row(row).icon) : QIcon();
}

void gameList::sortRows(QList<poker::TableListEntry> &rows) const {
  // A column's texts as a list view sorts them, letter case aside; equal
  // ones keep their order.
  std::stable_sort(
      rows.begin(), rows.end(), [this](const poker::TableListEntry &a, const poker::TableListEntry &b) {
        const int c = columnText(a, m_sortColumn).compare(columnText(b, m_sortColumn), Qt::CaseInsensitive);
        return m_sortOrder == Qt::AscendingOrder ? c < 0 : c > 0;
      });
}

void gameList::headerClicked(int column) {
  m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
  m_sortColumn = column;
  const int current = currentRow();
  const QString keep = current >= 0 ? m_rows.row(current).name : QString();
  QList<poker::TableListEntry> rows = m_rows.all();
  sortRows(rows);
  int selected = -1;
  for (int row = 0; row < rows.size() && selected < 0 && !keep.isEmpty(); ++row)
    if (rows[row].name == keep) selected = row;
  rowsChanging();
  m_rows.assign(rows);
  rowsChanged(selected);
  list()->header()->setSortIndicator(m_sortColumn, m_sortOrder);
}

void gameList::requestList() {
  m_lobby.send(out::TableGetList());
}

void gameList::Join() {
  if (joining()) return;
  const int row = currentRow();
  if (row < 0 || cellText(row, 1).isEmpty()) return;
  m_joinTable = cellText(row, 1);
  if (m_lobby.IsAtTable(m_joinTable)) {
    m_lobby.RefuseAlreadyAtTable(m_joinTable);
    // What the member types at once is the table's, here too.
    handKeyboardOver();
    return;
  }
  m_joinProtected = rowIcon(row) == static_cast<int>(poker::TableIcon::Protected);
  // The password prompt takes the keys of a protected table.
  if (!m_joinProtected) m_lobby.joinAsked(m_joinTable, this);
  startJoin();
}

void gameList::finishJoin() {
  // The prompt sends the join of a protected table itself.
  if (m_joinProtected) {
    m_lobby.AskTablePassword(m_joinTable, false);
  } else {
    m_lobby.joinSent(m_joinTable);
    m_lobby.send(out::TableJoin(m_joinTable));
    handKeyboardOver();
  }
}

void gameList::Create() {
  m_lobby.OpenCreateTable();
  close();
}

void gameList::closeEvent(QCloseEvent *event) {
  // Placement was stored when the member closed it during a join.
  if (!m_closedWhileJoining) saveLayout();
  // The join the member asked for still goes out: the window leaves the
  // screen now and closes once the progress has run.
  if (joining()) {
    m_closedWhileJoining = true;
    hide();
    event->ignore();
    return;
  }
  event->accept();
}
