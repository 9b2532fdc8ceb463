/*
 * Keeps a sorted copy of the server's room listing and turns the chosen row into a join.
 * requestList empties the rows and asks the server, and FillRoomList puts the answer in; each swap
 * of rows stands between rowsChanging and rowsChanged. A join runs in two steps: Join notes the
 * room and starts the progress, and finishJoin sends the packet or opens the password prompt from
 * what was noted.
 */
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
#include <QTreeView>

using rooms::RoomListRow;

namespace {

// Headers and widths are matched by position, five of each, so a column added to one list needs an
// entry in the other. The last one has width 0 and is hidden: it carries the sort key.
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
  showSortIndicator();
  // The kind of a room is one of a few words: the column shows each whole,
  // measured as the list measures a cell.
  QStyleOptionViewItem cell;
  cell.initFrom(list());
  cell.features = QStyleOptionViewItem::HasDisplay;
  // Starts from the width the column already has, so measuring can widen it but never narrow it.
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
  QList<RoomListRow> rows = rooms::RoomListRows(listing);
  // A new listing drops the column chosen by a header click but keeps the direction.
  m_sortColumn = rooms::kSortColumn;
  rooms::SortRoomRows(rows, m_sortColumn, m_descending);
  rowsChanging();
  m_rows.assign(rows);
  // An empty listing has no row to select, which -1 stands for.
  rowsChanged(m_rows.size() == 0 ? -1 : 0);
  showSortIndicator();
}

void ChatJoin::showSortIndicator() {
  list()->header()->setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

QString ChatJoin::cellText(int row, int column) const {
  return m_rows.row(row).text(column);
}

rooms::RoomIcon ChatJoin::rowIcon(int row) const {
  return row >= 0 && row < m_rows.size() ? m_rows.row(row).icon : rooms::RoomIcon{};
}

QIcon ChatJoin::rowPicture(int row) const {
  return roompictures::roomKind(static_cast<int>(rowIcon(row)));
}

void ChatJoin::headerClicked(int column) {
  // Every click turns the direction, on a new column too: the list starts descending, so the first
  // header click sorts ascending whichever column it hits.
  m_descending = !m_descending;
  m_sortColumn = column;
  const int current = currentRow();
  // Sorting moves the rows, so the selection is remembered by room name and looked up again
  // afterwards. If the selected room goes from row 2 to row 7, row 7 is selected; with no
  // selection before, none is made.
  const QString keep = current >= 0 ? m_rows.row(current).name : QString();
  QList<RoomListRow> rows = m_rows.all();
  rooms::SortRoomRows(rows, m_sortColumn, m_descending);
  int selected = -1;
  if (!keep.isEmpty())
    for (int row = 0; row < rows.size() && selected < 0; ++row)
      if (rows[row].name == keep) selected = row;
  rowsChanging();
  m_rows.assign(rows);
  rowsChanged(selected);
  showSortIndicator();
}

void ChatJoin::requestList() {
  // The old rows go before the request, so nothing outdated can be chosen while the answer is on
  // its way.
  rowsChanging();
  m_rows.clear();
  rowsChanged(-1);
  if (m_s.sender) m_s.sender->SendPacket(out::RoomGetList());
}

void ChatJoin::Join() {
  if (joining()) return;
  const int row = currentRow();
  // Nothing chosen, nothing joined.
  if (row < 0 || cellText(row, rooms::kNameColumn).isEmpty()) return;
  // Both fields must be set before startJoin, since finishJoin reads them and not the current row.
  m_joinRoom = cellText(row, rooms::kNameColumn);
  m_joinProtected = rowIcon(row) == rooms::RoomIcon::Protected;
  if (m_s.isInRoom && m_s.isInRoom(m_joinRoom)) {
    if (m_s.showAlreadyInRoom) m_s.showAlreadyInRoom(m_joinRoom);
    // What the member types at once is the room's, here too.
    handKeyboardOver();
    return;
  }
  // The password prompt takes the keys of a protected room.
  if (!m_joinProtected && m_s.joins) m_s.joins->asked(m_joinRoom, this);
  startJoin();
}

void ChatJoin::finishJoin() {
  // The prompt sends the join of a protected room itself.
  if (m_joinProtected) {
    if (ChatPassword *prompt = m_s.passwordPrompt ? m_s.passwordPrompt() : nullptr)
      prompt->AskPassword(m_joinRoom, false);
  } else if (m_s.sender) {
    // Noted before the packet goes out, so the request is on record by the time an answer can
    // come.
    if (m_s.joins) m_s.joins->sent(JoinPlace::Room, m_joinRoom);
    m_s.sender->SendPacket(out::RoomJoin(m_joinRoom));
    handKeyboardOver();
  }
}

void ChatJoin::Create() {
  if (m_s.openCreate) m_s.openCreate();
  close();
}

void ChatJoin::closeEvent(QCloseEvent *event) {
  // A join still in progress is stopped first, so closing the list calls it off.
  stopJoin();
  saveLayout();
  event->accept();
}
