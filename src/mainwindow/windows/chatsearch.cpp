/*
 * Builds the member search window, sends searches to the server and lists the matches. Search()
 * empties the list and sends the request; the answer comes later through ShowSearchResults(),
 * which adds to the rows shown. A result is known by one id in three places: m_kept decides which
 * results stay, m_texts holds their fields, and m_rows holds the ids in the order shown. The view
 * reads its texts through textOf(), so a row's fields must stay in m_texts as long as m_rows has
 * its id.
 */
#include "mainwindow/windows/chatsearch.h"

#include "connection/outrooms.h"
#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/openlink.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/searchrules.h"
#include "mainwindow/windows/idrows.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

using namespace servicewidgets;

namespace {

// The number of fields ShowSearchResults() appends for each result, in column order; the saved
// column widths count on it too. prepareRowMenu() takes column 0 as the nick and column 2 as the
// website, so a new order must change there as well.
constexpr int kColumns = 8;
constexpr int kMinWidth = 4185;  // twips

}  // namespace

ChatSearch::ChatSearch(ChatSettings *settings, Sender *sender, BuddyCheck isBuddy, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_settings(settings),
      m_sender(sender),
      m_isBuddy(std::move(isBuddy)),
      m_texts(kColumns) {
  setObjectName(QStringLiteral("ChatSearch"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Tavemo Member Search."));
  setMinimumWidth(twips::toPixels(kMinWidth));
  resize(640, 380);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *layout = new QVBoxLayout(m_frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), search::IdleText());
  m_titleStrip->setAutoFillBackground(true);
  m_status = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  layout->addWidget(m_titleStrip);

  m_panel = panel(m_frame, "Picture4");
  auto *row = new QHBoxLayout(m_panel);
  row->setContentsMargins(8, 6, 8, 6);
  m_findLabel = label(m_panel, "lbltitle", QStringLiteral("Find Users Where:"));
  m_field = new QComboBox(m_panel);
  m_field->setObjectName(QStringLiteral("Combo1"));
  m_field->addItems(search::Fields());
  m_field->setCurrentIndex(0);
  m_equals = label(m_panel, "Label1", QStringLiteral("="));
  m_value = new QLineEdit(m_panel);
  m_value->setObjectName(QStringLiteral("Text1"));
  m_searchButton = button(m_panel, "XPButton4", QStringLiteral("Search"));
  QPushButton *close = button(m_panel, "XPButton2", QStringLiteral("Close"));
  row->addWidget(m_findLabel);
  row->addWidget(m_field);
  row->addWidget(m_equals);
  row->addWidget(m_value, 1);
  row->addWidget(m_searchButton);
  row->addWidget(close);
  layout->addWidget(m_panel);

  m_list = new QTreeView(m_frame);
  m_list->setObjectName(QStringLiteral("List1"));
  m_list->setToolTip(QStringLiteral("Member Search Area..."));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_rows = new IdRows(
      search::Columns(), [this](quint64 id, int column) { return textOf(id, column); }, this);
  m_list->setModel(m_rows);
  // The window sorts the rows itself in headerClicked(). This call also turns off the header's
  // clicks and sort arrow, so the lines that turn them on must come after it.
  m_list->setSortingEnabled(false);
  m_list->header()->setSectionsClickable(true);
  m_list->header()->setSortIndicatorShown(true);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(m_list, 1);
  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  outer->addWidget(status);

  m_rowMenu = new QMenu(this);
  m_rowMenu->setObjectName(QStringLiteral("mnuright"));
  m_launch = m_rowMenu->addAction(QStringLiteral("Launch Users Website.."));
  m_launch->setObjectName(QStringLiteral("mnulaunch"));
  m_sendMail = m_rowMenu->addAction(QStringLiteral("Send Tavemo Mail.."));
  m_sendMail->setObjectName(QStringLiteral("mnusendmail"));
  m_add = m_rowMenu->addAction(QStringLiteral("Add User to Buddylist.."));
  m_add->setObjectName(QStringLiteral("mnuadd"));

  connect(m_searchButton, &QPushButton::clicked, this, &ChatSearch::Search);
  // The box still takes Enter while the button is disabled, so the button's state is asked before
  // searching.
  connect(m_value, &QLineEdit::returnPressed, this, [this] {
    if (m_searchButton->isEnabled()) Search();
  });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(m_list->header(), &QHeaderView::sectionClicked, this, &ChatSearch::headerClicked);
  connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    if (prepareRowMenu()) m_rowMenu->popup(m_list->viewport()->mapToGlobal(pos));
  });
  connect(m_launch, &QAction::triggered, this, &ChatSearch::launchWebsite);
  connect(m_add, &QAction::triggered, this, &ChatSearch::addBuddy);
  connect(m_sendMail, &QAction::triggered, this,
          [this] { Q_EMIT mailToRequested(m_sendMail->data().toString()); });
  connect(&m_timer, &QTimer::timeout, this,
          [this] { m_status->setText(search::NextStatus(m_status->text())); });
  m_timer.start(Clock::interval(1000));

  setWindowPicture(this, m_titleStrip);
  if (m_settings) ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, false);
  DoSkin();
  RestoreColumnWidths(m_list, ChatSettings::ColumnList::Search, kColumns);
  m_list->header()->setSortIndicator(m_sortColumn, m_sortOrder);
  m_rows->setIcon(windowIcon());
}

ChatSearch::~ChatSearch() = default;

void ChatSearch::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, scheme);
  Skin::apply(m_panel, Skin::Role::Panel, scheme);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_status, Skin::Role::TitleText, scheme);
  Skin::apply(m_field, Skin::Role::DataView, scheme);
  Skin::apply(m_value, Skin::Role::DataView, scheme);
  Skin::apply(m_findLabel, Skin::Role::BodyLabel, scheme);
  Skin::apply(m_equals, Skin::Role::BodyLabel, scheme);
  Skin::apply(m_list, Skin::Role::DataView, scheme);
}

QString ChatSearch::statusText() const {
  return m_status->text();
}

// Rows already found stay in the list when the login is lost, only disabled. The status goes idle
// even if a search was still waiting for its answer.
void ChatSearch::SetSearchOnline(bool online) {
  m_searchButton->setEnabled(online);
  m_list->setEnabled(online);
  m_status->setText(search::IdleText());
}

// A value that CheckWireText() refuses ends this before anything is cleared, so the last results
// stay. The rows go before the texts they are read from. m_firstId keeps its old value until the
// next result is stored.
void ChatSearch::Search() {
  const QString value = m_value->text();
  if (!CheckWireText(QStringLiteral("search value"), value, this)) return;
  m_status->setText(search::SearchingText(0));
  m_rows->clear();
  m_kept.clear();
  m_texts.clear();
  // No answer comes for a search that never went out.
  if (!m_sender || !m_sender->SendPacket(out::SearchMembers(m_field->currentText(), value)))
    m_status->setText(search::IdleText());
}

// The ids kept must run without gaps, as a result's place in m_texts is its distance from the
// first: with m_firstId 40, id 43 is entry 3. Ask only for ids still kept.
QString ChatSearch::textOf(quint64 id, int column) const {
  return m_texts.text(static_cast<qsizetype>(id - m_firstId), column);
}

// Compares character codes, so in ascending order "Z" comes above "a" and "10" above "9". Equal
// texts give false both ways, as the sorting algorithms need.
bool ChatSearch::before(quint64 a, quint64 b) const {
  const QString textA = textOf(a, m_sortColumn);
  const QString textB = textOf(b, m_sortColumn);
  return m_sortOrder == Qt::DescendingOrder ? textB < textA : textA < textB;
}

// New results get their ids first, because only then can trim() say which ones, old or new, must
// go. Rows leave before their texts do, and texts are stored before the new rows go in, since the
// view and before() both read them. The number returned counts earlier results and new ones that
// never got a row.
int ChatSearch::ShowSearchResults(const QList<in::SearchResultList::Member> &members, bool complete) {
  QList<quint64> ids;
  ids.reserve(members.size());
  for (const auto &m : members) ids << m_kept.add(search::TextOf(m));
  const QList<quint64> letGo = m_kept.trim();
  // Rows of earlier answers that go, the oldest, are the first kept;
  // results of this one that go get none.
  m_rows->remove(letGo, m_list->selectionModel());
  // Counts only ids that have an entry in m_texts; the new ones are not stored yet. With ids 0 to
  // 2 stored, 3 to 5 new and 0 to 3 let go, this gives 3, m_texts becomes empty and m_firstId
  // becomes 3.
  qsizetype earlier = 0;
  for (quint64 id : letGo)
    if (id >= m_firstId && id < m_firstId + static_cast<quint64>(m_texts.size())) ++earlier;
  m_texts.dropFront(earlier);
  m_firstId += static_cast<quint64>(earlier);
  // In that example the last id let go, 3, is ids[0], so firstKept is 1. If only earlier results
  // go, indexOf() gives -1 and firstKept is 0.
  const qsizetype firstKept = letGo.isEmpty() ? 0 : std::max<qsizetype>(0, ids.indexOf(letGo.last()) + 1);
  // With m_texts empty, the next entry stored is the first, so its id becomes the base: ids[1],
  // which is 4, in the example.
  if (m_texts.size() == 0 && firstKept < ids.size()) m_firstId = ids[firstKept];
  QList<quint64> added;
  added.reserve(members.size() - firstKept);
  for (qsizetype i = firstKept; i < members.size(); ++i) {
    const auto &m = members[i];
    m_texts.append(
        {m.userName, m.email, m.website, m.location, m.lineSpeed, m.gender, m.referralType, m.referral});
    added << ids[i];
  }
  // Each row goes into its place in the sorted list, as a sort would put it.
  m_rows->insertSorted(added, [this](quint64 a, quint64 b) { return before(a, b); });
  // An answer cut short by a bad record keeps the rows it gave but does not
  // say it is done.
  if (complete) m_status->setText(search::DoneText(m_rows->rowCount()));
  return static_cast<int>(letGo.size());
}

// The order flips at each click, even on another column, so the first click on a new window sorts
// ascending. Both members are set before the sort because before() reads them.
void ChatSearch::headerClicked(int column) {
  m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
  m_sortColumn = column;
  m_rows->sort([this](quint64 a, quint64 b) { return before(a, b); });
  m_list->header()->setSortIndicator(m_sortColumn, m_sortOrder);
}

int ChatSearch::currentRow() const {
  const QModelIndex current = m_list->currentIndex();
  return current.isValid() ? current.row() : -1;
}

bool ChatSearch::isBuddy(const QString &nick) const {
  return m_isBuddy && m_isBuddy(nick);
}

// The nick and the address are left in the actions' data, so the mail and website actions still
// mean this row if the list changes while the menu is open.
bool ChatSearch::prepareRowMenu() {
  const int row = currentRow();
  if (row < 0 || m_rows->text(row, 0).isEmpty()) return false;
  const auto website = search::WebsiteLink(m_rows->text(row, 2));
  m_launch->setEnabled(website.has_value());
  if (website) m_launch->setData(*website);
  const QString nick = m_rows->text(row, 0);
  if (isBuddy(nick)) {
    m_add->setEnabled(false);
    m_add->setText(QStringLiteral("Already in Buddylist.."));
  } else {
    m_add->setEnabled(true);
    m_add->setText(QStringLiteral("Add User to Buddylist.."));
    m_add->setData(nick);
  }
  m_sendMail->setData(nick);
  return true;
}

// The menu's popup() does not wait for the choice, so the row and the buddy check are asked for
// again. If the current row was let go meanwhile, currentRow() gives -1 and nothing is sent.
void ChatSearch::addBuddy() {
  const int row = currentRow();
  if (row < 0 || isBuddy(m_rows->text(row, 0))) return;
  if (m_sender) m_sender->SendPacket(out::BuddyAdd(m_rows->text(row, 0)));
}

void ChatSearch::launchWebsite() {
  OpenLinkOutside(m_launch->data().toUrl(), this);
}

void ChatSearch::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Escape and the Close button come through here as well. The window is destroyed afterwards, so
// what the next one restores must be saved now.
void ChatSearch::closeEvent(QCloseEvent *event) {
  SaveFormPos(this);
  SaveColumnWidths(m_list, ChatSettings::ColumnList::Search, kColumns);
  event->accept();
}
