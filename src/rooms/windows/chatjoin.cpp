#include "rooms/windows/chatjoin.h"

#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/twips.h"
#include "rooms/joinrequests.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/roompictures.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

using rooms::RoomListRow;

namespace {

constexpr int kIconRole = Qt::UserRole;

ListDialog::Look look() {
  ListDialog::Look look;
  look.objectName = QStringLiteral("ChatJoin");
  look.title = QStringLiteral("Channel List.");
  look.joining = QStringLiteral("Joining Channel");
  look.waitText = QStringLiteral("Please Wait...(5)");
  look.headers = {QStringLiteral("Users"), QStringLiteral("Channel Name"), QStringLiteral("Topic"),
                  QStringLiteral("Type"), QStringLiteral("sorting")};
  // Design widths in twips.
  for (const int width : {800, 2700, 3000, 1440, 0}) look.columnWidths.append(twips::toPixels(width));
  look.nameColumn = rooms::kNameColumn;
  look.hiddenColumn = rooms::kSortColumn;
  look.fillColumn = rooms::kTopicColumn;
  look.widthsKey = ChatSettings::ColumnList::Join;
  look.size = QSize(twips::toPixels(9645), twips::toPixels(5625));
  look.progressSize = QSize(twips::toPixels(3570), twips::toPixels(1050));
  look.lastColumnStretches = false;
  return look;
}

}  // namespace

ChatJoin::ChatJoin(Services services, QWidget *parent)
    : ListDialog(look(), services.settings, parent), m_s(std::move(services)) {
  list()->header()->setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  // The kind of a room is one of a few words: the column shows each whole,
  // measured as the list measures a cell.
  QStyleOptionViewItem cell;
  cell.initFrom(list());
  cell.features = QStyleOptionViewItem::HasDisplay;
  int widest = list()->columnWidth(rooms::kTypeColumn);
  for (const QString &kind : rooms::RoomKindTexts()) {
    cell.text = kind;
    widest = std::max(
        widest, list()->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), list()).width());
  }
  list()->setColumnWidth(rooms::kTypeColumn, widest);
}

ChatJoin::~ChatJoin() = default;

void ChatJoin::FillRoomList(const in::RoomListing &listing) {
  m_rows = rooms::RoomListRows(listing);
  m_sortColumn = rooms::kSortColumn;
  showRows({});
  if (list()->topLevelItemCount() > 0) list()->setCurrentItem(list()->topLevelItem(0));
}

void ChatJoin::showRows(const QString &keepSelected) {
  rooms::SortRoomRows(m_rows, m_sortColumn, m_descending);
  QTreeWidget *l = list();
  l->clear();
  QTreeWidgetItem *selected = nullptr;
  for (const RoomListRow &r : std::as_const(m_rows)) {
    auto *item = new QTreeWidgetItem(l);
    for (int c = 0; c < rooms::kRoomListColumns; ++c) item->setText(c, r.text(c));
    item->setIcon(rooms::kUsersColumn, roompictures::roomKind(static_cast<int>(r.icon)));
    item->setData(rooms::kUsersColumn, kIconRole, static_cast<int>(r.icon));
    if (!keepSelected.isEmpty() && r.name == keepSelected && !selected) selected = item;
  }
  if (selected) l->setCurrentItem(selected);
  l->header()->setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

rooms::RoomIcon ChatJoin::rowIcon(const QTreeWidgetItem *row) {
  return static_cast<rooms::RoomIcon>(row ? row->data(rooms::kUsersColumn, kIconRole).toInt() : 0);
}

void ChatJoin::headerClicked(int column) {
  m_descending = !m_descending;
  m_sortColumn = column;
  const QTreeWidgetItem *current = list()->currentItem();
  showRows(current ? current->text(rooms::kNameColumn) : QString());
}

void ChatJoin::requestList() {
  m_rows.clear();
  if (m_s.sender) m_s.sender->SendPacket(out::RoomGetList());
}

void ChatJoin::Join() {
  if (joining()) return;
  const QTreeWidgetItem *row = list()->currentItem();
  // Nothing chosen, nothing joined.
  if (list()->topLevelItemCount() == 0 || !row || row->text(rooms::kNameColumn).isEmpty()) return;
  m_joinRoom = row->text(rooms::kNameColumn);
  m_joinProtected = rowIcon(row) == rooms::RoomIcon::Protected;
  if (m_s.isInRoom && m_s.isInRoom(m_joinRoom)) {
    if (m_s.showAlreadyInRoom) m_s.showAlreadyInRoom(m_joinRoom);
    close();
    return;
  }
  startJoin();
}

void ChatJoin::finishJoin() {
  // The prompt sends the join of a protected room itself.
  if (m_joinProtected) {
    if (ChatPassword *prompt = m_s.passwordPrompt ? m_s.passwordPrompt() : nullptr)
      prompt->AskPassword(m_joinRoom, false);
  } else if (m_s.sender) {
    if (m_s.joins) m_s.joins->asked(m_joinRoom);
    m_s.sender->SendPacket(out::RoomJoin(m_joinRoom));
  }
}

void ChatJoin::Create() {
  if (m_s.openCreate) m_s.openCreate();
  close();
}

void ChatJoin::closeEvent(QCloseEvent *event) {
  stopJoin();
  saveLayout();
  event->accept();
}
