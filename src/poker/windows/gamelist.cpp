#include "poker/windows/gamelist.h"

#include "connection/outpoker.h"
#include "foundation/chatsettings.h"
#include "foundation/clock.h"
#include "foundation/twips.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"
#include "poker/tablelistrow.h"
#include "poker/windows/tablelobby.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

using namespace servicewidgets;

namespace {

constexpr int kMinWidth = 4185;       // twips
constexpr int kColumnMargin = 500;    // twips left beside the columns
constexpr int kDescriptionMin = 800;  // twips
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

}  // namespace

gameList::gameList(TableLobby &lobby, QWidget *parent) : QWidget(parent, Qt::Window), m_lobby(lobby) {
  setObjectName(QStringLiteral("gameList"));
  setAttribute(Qt::WA_DeleteOnClose);
  const QString title = QStringLiteral("Tavemo Texas Hold'em Tables");
  setWindowTitle(title);
  setMinimumWidth(twips::toPixels(kMinWidth));
  resize(470, 340);
  ChatSettings *settings = m_lobby.services().settings;
  if (settings) ApplyTransparency(this, *settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *body = new QVBoxLayout(m_frame);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), title);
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
  m_list->setColumnCount(kColumns);
  m_list->setHeaderLabels({QStringLiteral("Players"), QStringLiteral("Table Name"),
                           QStringLiteral("Description"), QStringLiteral("sorting")});
  m_list->setColumnWidth(0, 64);
  m_list->setColumnWidth(1, 150);
  m_list->setColumnWidth(2, 200);
  m_list->setColumnHidden(3, true);
  m_list->setSortingEnabled(false);
  m_list->header()->setSectionsClickable(true);
  m_list->header()->setSortIndicatorShown(true);
  closeOnEscape(this, m_list);
  middle->addWidget(m_list, 0, 0);
  m_progress = panel(m_frame, "Picture3");
  m_progress->setFixedSize(230, 80);
  auto *progressLayout = new QVBoxLayout(m_progress);
  QLabel *joiningLabel = label(m_progress, "Label4", QStringLiteral("Joining Table"));
  QFont bold = joiningLabel->font();
  bold.setBold(true);
  joiningLabel->setFont(bold);
  m_progressText = label(m_progress, "Label6");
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
  QPushButton *join = button(m_buttons, "XPButton4", QStringLiteral("Join"));
  QPushButton *create = button(m_buttons, "XPButton3", QStringLiteral("Create"));
  QPushButton *refresh = button(m_buttons, "XPButton1", QStringLiteral("Refresh"));
  QPushButton *cancel = button(m_buttons, "XPButton2", QStringLiteral("Cancel"));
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

  connect(join, &QPushButton::clicked, this, &gameList::Join);
  connect(create, &QPushButton::clicked, this, &gameList::Create);
  connect(refresh, &QPushButton::clicked, this, &gameList::Refresh);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
    if (item && !item->text(1).isEmpty()) Join();
  });
  connect(m_list->header(), &QHeaderView::sectionClicked, this, &gameList::headerClicked);
  m_joinTimer.setSingleShot(true);
  connect(&m_joinTimer, &QTimer::timeout, this, &gameList::joinStep);

  setWindowPicture(this, m_titleStrip);
  RestoreFormPos(this, false);
  DoSkin();
  RestoreColumnWidths(m_list, ChatSettings::ColumnList::Table, kColumns);
  m_list->setColumnHidden(3, true);
  // Fullest tables first.
  m_list->sortItems(m_sortColumn, m_sortOrder);
}

gameList::~gameList() = default;

void gameList::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_lobby.services().settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_progress, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_list, Skin::Role::DataView, c);
}

void gameList::FillTableList(const QList<in::TableListing::Row> &rows) {
  m_list->clear();
  for (const in::TableListing::Row &r : rows) {
    const poker::TableListEntry e = poker::TableListEntry::from(r);
    auto *item = new TableRow;
    item->setText(0, e.players);
    item->setIcon(0, tableIcon(e.icon));
    item->setData(0, kIconRole, static_cast<int>(e.icon));
    item->setText(1, e.name);
    item->setText(2, e.description);
    item->setText(3, e.sortKey);
    m_list->addTopLevelItem(item);
  }
  m_list->sortItems(m_sortColumn, m_sortOrder);
}

int gameList::rowIcon(const QTreeWidgetItem *row) {
  return row ? row->data(0, kIconRole).toInt() : 0;
}

QString gameList::progressText() const {
  return m_progressText->text();
}

void gameList::headerClicked(int column) {
  m_sortOrder = m_sortOrder == Qt::DescendingOrder ? Qt::AscendingOrder : Qt::DescendingOrder;
  m_sortColumn = column;
  m_list->sortItems(m_sortColumn, m_sortOrder);
}

void gameList::setButtonsEnabled(bool enabled) {
  for (QPushButton *b : std::as_const(m_buttonList)) b->setEnabled(enabled);
}

void gameList::Refresh() {
  m_list->clear();
  setButtonsEnabled(false);
  m_lobby.send(out::TableGetList());
  setButtonsEnabled(true);
}

void gameList::Join() {
  if (joining()) return;
  const QTreeWidgetItem *row = m_list->currentItem();
  if (m_list->topLevelItemCount() == 0 || !row || row->text(1).isEmpty()) return;
  m_joinTable = row->text(1);
  if (m_lobby.IsAtTable(m_joinTable)) {
    m_lobby.RefuseAlreadyAtTable(m_joinTable);
    close();
    return;
  }
  m_joinProtected = rowIcon(row) == static_cast<int>(poker::TableIcon::Protected);
  m_list->hide();
  m_progress->show();
  setButtonsEnabled(false);
  m_joinStep = 0;
  joinStep();
}

void gameList::joinStep() {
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
  // The prompt sends the join of a protected table itself.
  if (m_joinProtected)
    m_lobby.AskTablePassword(m_joinTable, false);
  else
    m_lobby.send(out::TableJoin(m_joinTable));
  close();
}

void gameList::Create() {
  m_lobby.OpenCreateTable();
  close();
}

void gameList::fitDescription() {
  const int rest = width() - m_list->columnWidth(0) - m_list->columnWidth(1) - twips::toPixels(kColumnMargin);
  if (rest > twips::toPixels(kDescriptionMin)) m_list->setColumnWidth(2, rest);
}

void gameList::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  fitDescription();
}

void gameList::closeEvent(QCloseEvent *event) {
  // Placement was stored when the member closed it during a join.
  if (!m_closedWhileJoining) {
    SaveFormPos(this);
    SaveColumnWidths(m_list, ChatSettings::ColumnList::Table, kColumns);
  }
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
