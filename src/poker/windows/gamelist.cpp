#include "poker/windows/gamelist.h"

#include "connection/outpoker.h"
#include "foundation/chatsettings.h"
#include "poker/tablelistrow.h"
#include "poker/windows/tablelobby.h"

#include <QCloseEvent>
#include <QPainter>
#include <QTreeWidget>

#include <array>

namespace {

constexpr int kIconRole = Qt::UserRole;

// The list sorts a column's texts as a list view does, letter case aside.
class TableRow : public QTreeWidgetItem {
 public:
  bool operator<(const QTreeWidgetItem &other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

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
  list()->sortItems(m_sortColumn, m_sortOrder);
}

gameList::~gameList() = default;

void gameList::FillTableList(const QList<in::TableListing::Row> &rows) {
  QTreeWidget *l = list();
  l->clear();
  for (const in::TableListing::Row &r : rows) {
    const poker::TableListEntry e = poker::TableListEntry::from(r);
    auto *item = new TableRow;
    item->setText(0, e.players);
    item->setIcon(0, tableIcon(e.icon));
    item->setData(0, kIconRole, static_cast<int>(e.icon));
    item->setText(1, e.name);
    item->setText(2, e.description);
    item->setText(3, e.sortKey);
    l->addTopLevelItem(item);
  }
  l->sortItems(m_sortColumn, m_sortOrder);
}

int gameList::rowIcon(const QTreeWidgetItem *row) {
  return row ? row->data(0, kIconRole).toInt() : 0;
}

void gameList::headerClicked(int column) {
  m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
  m_sortColumn = column;
  list()->sortItems(m_sortColumn, m_sortOrder);
}

void gameList::requestList() {
  m_lobby.send(out::TableGetList());
}

void gameList::Join() {
  if (joining()) return;
  const QTreeWidgetItem *row = list()->currentItem();
  if (list()->topLevelItemCount() == 0 || !row || row->text(1).isEmpty()) return;
  m_joinTable = row->text(1);
  if (m_lobby.IsAtTable(m_joinTable)) {
    m_lobby.RefuseAlreadyAtTable(m_joinTable);
    close();
    return;
  }
  m_joinProtected = rowIcon(row) == static_cast<int>(poker::TableIcon::Protected);
  startJoin();
}

void gameList::finishJoin() {
  // The prompt sends the join of a protected table itself.
  if (m_joinProtected)
    m_lobby.AskTablePassword(m_joinTable, false);
  else
    m_lobby.send(out::TableJoin(m_joinTable));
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
