#include "rooms/windows/chatjoin.h"

#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "rooms/windows/chatpassword.h"
#include "rooms/windows/roompictures.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace servicewidgets;
using rooms::RoomListRow;

namespace {

constexpr int kMinWidth = 4185;    // twips
constexpr int kTopicMargin = 500;  // twips left beside the columns
constexpr int kTopicMin = 800;     // twips
constexpr int kIconRole = Qt::UserRole;

// Design widths in twips, one per column.
constexpr int kDesignWidths[rooms::kRoomListColumns] = {800, 2700, 3000, 1440, 0};

}  // namespace

ChatJoin::ChatJoin(Services services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_s(std::move(services)) {
  setObjectName(QStringLiteral("ChatJoin"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Channel List."));
  setMinimumWidth(twips::toPixels(kMinWidth));
  resize(twips::toPixels(9645), twips::toPixels(5625));
  if (m_s.settings) ApplyTransparency(this, *m_s.settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *body = new QVBoxLayout(m_frame);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), QStringLiteral("Channel List."));
  m_titleStrip->setAutoFillBackground(true);
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  body->addWidget(m_titleStrip);

  // The list and, in its place while a join runs, the progress panel.
  auto *middle = new QGridLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  m_list = new QTreeWidget(m_frame);
  m_list->setObjectName(QStringLiteral("List1"));
  m_list->setToolTip(QStringLiteral("Select a Channel to Join.."));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setColumnCount(rooms::kRoomListColumns);
  m_list->setHeaderLabels({QStringLiteral("Users"), QStringLiteral("Channel Name"), QStringLiteral("Topic"),
                           QStringLiteral("Type"), QStringLiteral("sorting")});
  for (int c = 0; c < rooms::kRoomListColumns; ++c)
    m_list->setColumnWidth(c, twips::toPixels(kDesignWidths[c]));
  m_list->setSortingEnabled(false);
  m_list->header()->setSectionsClickable(true);
  m_list->header()->setSortIndicatorShown(true);
  m_list->header()->setStretchLastSection(false);
  closeOnEscape(this, m_list);
  middle->addWidget(m_list, 0, 0);
  m_progress = panel(m_frame, "Picture3");
  m_progress->setFixedSize(twips::toPixels(3570), twips::toPixels(1050));
  auto *progressLayout = new QVBoxLayout(m_progress);
  QLabel *joiningLabel = label(m_progress, "Label4", QStringLiteral("Joining Channel"));
  QFont bold = joiningLabel->font();
  bold.setBold(true);
  joiningLabel->setFont(bold);
  m_progressText = label(m_progress, "Label6", QStringLiteral("Please Wait...(5)"));
  m_progressBar = new QProgressBar(m_progress);
  m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
  m_progressBar->setRange(0, 100);
  m_progressBar->setValue(0);
  m_progressBar->setTextVisible(false);
  progressLayout->addWidget(joiningLabel);
  progressLayout->addWidget(m_progressText);
  progressLayout->addWidget(m_progressBar);
  middle->addWidget(m_progress, 0, 0, Qt::AlignCenter);
  m_progress->hide();
  body->addLayout(middle, 1);

  m_buttons = panel(m_frame, "Picture4");
  auto *row = new QHBoxLayout(m_buttons);
  row->setContentsMargins(6, 5, 6, 5);
  QPushButton *join = servicewidgets::button(m_buttons, "XPButton4", QStringLiteral("Join"));
  QPushButton *create = servicewidgets::button(m_buttons, "XPButton3", QStringLiteral("Create"));
  QPushButton *refresh = servicewidgets::button(m_buttons, "XPButton1", QStringLiteral("Refresh"));
  QPushButton *cancel = servicewidgets::button(m_buttons, "XPButton2", QStringLiteral("Cancel"));
  row->addWidget(cancel);
  row->addStretch(2);
  row->addWidget(refresh);
  row->addStretch(1);
  row->addWidget(create);
  row->addStretch(2);
  row->addWidget(join);
  body->addWidget(m_buttons);
  m_buttonList = {join, create, refresh, cancel};

  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  outer->addWidget(status);

  connect(join, &QPushButton::clicked, this, &ChatJoin::Join);
  connect(create, &QPushButton::clicked, this, &ChatJoin::Create);
  connect(refresh, &QPushButton::clicked, this, &ChatJoin::Refresh);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
    if (item && !item->text(rooms::kNameColumn).isEmpty()) Join();
  });
  connect(m_list->header(), &QHeaderView::sectionClicked, this, &ChatJoin::headerClicked);
  m_joinTimer.setSingleShot(true);
  connect(&m_joinTimer, &QTimer::timeout, this, &ChatJoin::joinStep);

  setWindowPicture(this, m_titleStrip);
  RestoreFormPos(this, false);
  DoSkin();
  RestoreColumnWidths(m_list, ChatSettings::ColumnList::Join, rooms::kRoomListColumns);
  m_list->setColumnHidden(rooms::kSortColumn, true);
  m_list->header()->setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

ChatJoin::~ChatJoin() = default;

void ChatJoin::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_s.settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_progress, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_list, Skin::Role::DataView, c);
}

void ChatJoin::FillRoomList(const in::RoomListing &listing) {
  m_rows = rooms::RoomListRows(listing);
  m_sortColumn = rooms::kSortColumn;
  showRows({});
  if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
}

void ChatJoin::showRows(const QString &keepSelected) {
  rooms::SortRoomRows(m_rows, m_sortColumn, m_descending);
  m_list->clear();
  QTreeWidgetItem *selected = nullptr;
  for (const RoomListRow &r : std::as_const(m_rows)) {
    auto *item = new QTreeWidgetItem(m_list);
    for (int c = 0; c < rooms::kRoomListColumns; ++c) item->setText(c, r.text(c));
    item->setIcon(rooms::kUsersColumn, roompictures::roomKind(static_cast<int>(r.icon)));
    item->setData(rooms::kUsersColumn, kIconRole, static_cast<int>(r.icon));
    if (!keepSelected.isEmpty() && r.name == keepSelected && !selected) selected = item;
  }
  if (selected) m_list->setCurrentItem(selected);
  m_list->header()->setSortIndicator(m_sortColumn, m_descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

rooms::RoomIcon ChatJoin::rowIcon(const QTreeWidgetItem *row) {
  return static_cast<rooms::RoomIcon>(row ? row->data(rooms::kUsersColumn, kIconRole).toInt() : 0);
}

QString ChatJoin::progressText() const {
  return m_progressText->text();
}

QPushButton *ChatJoin::button(const QString &name) const {
  for (QPushButton *b : m_buttonList)
    if (b->objectName() == name) return b;
  return nullptr;
}

void ChatJoin::headerClicked(int column) {
  m_descending = !m_descending;
  m_sortColumn = column;
  const QTreeWidgetItem *current = m_list->currentItem();
  showRows(current ? current->text(rooms::kNameColumn) : QString());
}

void ChatJoin::setButtonsEnabled(bool enabled) {
  for (QPushButton *b : std::as_const(m_buttonList)) b->setEnabled(enabled);
}

void ChatJoin::Refresh() {
  m_rows.clear();
  m_list->clear();
  setButtonsEnabled(false);
  if (m_s.sender) m_s.sender->SendPacket(out::RoomGetList());
  setButtonsEnabled(true);
}

void ChatJoin::Join() {
  if (joining()) return;
  const QTreeWidgetItem *row = m_list->currentItem();
  // Nothing chosen, nothing joined.
  if (m_list->topLevelItemCount() == 0 || !row || row->text(rooms::kNameColumn).isEmpty()) return;
  m_joinRoom = row->text(rooms::kNameColumn);
  m_joinProtected = rowIcon(row) == rooms::RoomIcon::Protected;
  if (m_s.isInRoom && m_s.isInRoom(m_joinRoom)) {
    if (m_s.showAlreadyInRoom) m_s.showAlreadyInRoom(m_joinRoom);
    close();
    return;
  }
  m_list->hide();
  m_progress->show();
  setButtonsEnabled(false);
  m_joinStep = 0;
  joinStep();
}

void ChatJoin::joinStep() {
  if (m_joinStep <= kJoinSteps) {
    const int percent = m_joinStep * 4;
    m_progressBar->setValue(percent);
    m_progressText->setText(QStringLiteral("Please Wait...(%1%)").arg(percent));
    ++m_joinStep;
    m_joinTimer.start(Clock::interval(kJoinStepMs));
    return;
  }
  m_progressText->setText(QStringLiteral("Complete..."));
  m_progressBar->setValue(0);
  m_progress->hide();
  m_list->show();
  setButtonsEnabled(true);
  // The prompt sends the join of a protected room itself.
  if (m_joinProtected) {
    if (ChatPassword *prompt = m_s.passwordPrompt ? m_s.passwordPrompt() : nullptr)
      prompt->AskPassword(m_joinRoom, false);
  } else if (m_s.sender) {
    m_s.sender->SendPacket(out::RoomJoin(m_joinRoom));
  }
  close();
}

void ChatJoin::Create() {
  if (m_s.openCreate) m_s.openCreate();
  close();
}

void ChatJoin::fitTopic() {
  const int rest = twips::fromPixels(width()) - twips::fromPixels(m_list->columnWidth(rooms::kUsersColumn)) -
                   twips::fromPixels(m_list->columnWidth(rooms::kNameColumn)) -
                   twips::fromPixels(m_list->columnWidth(rooms::kTypeColumn)) - kTopicMargin;
  if (rest > kTopicMin) m_list->setColumnWidth(rooms::kTopicColumn, twips::toPixels(rest));
}

void ChatJoin::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  fitTopic();
}

void ChatJoin::closeEvent(QCloseEvent *event) {
  m_joinTimer.stop();
  SaveFormPos(this);
  SaveColumnWidths(m_list, ChatSettings::ColumnList::Join, rooms::kRoomListColumns);
  event->accept();
}
