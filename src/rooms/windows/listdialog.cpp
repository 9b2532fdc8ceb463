/*
 * Builds a window around a tree view whose rows stay in the subclass: Rows passes the view's
 * questions on to rowCount(), cellText() and rowPicture(). The list and a progress panel share one
 * grid cell, and startJoin() swaps them, after which joinStep() moves the bar by timer until it
 * calls the subclass's finishJoin(). m_revealed tells who holds the chosen row and the scroll
 * place: the view while the list is shown, m_hiddenCurrent and m_hiddenScroll while it is not.
 * Whoever changes the rows does so between rowsChanging() and rowsChanged().
 */
#include "rooms/windows/listdialog.h"

#include "foundation/clock.h"
#include "foundation/twips.h"
#include "foundation/windows/escapekey.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/keyboardhandover.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

using namespace servicewidgets;

namespace {

constexpr int kMinWidth = 4185;  // twips
// The fill column is resized only when more than this is left for it; otherwise it keeps the width
// it has.
constexpr int kFillMin = 800;    // twips

}  // namespace

// The subclass's rows as the view reads them.
class ListDialog::Rows : public QAbstractTableModel {
 public:
  explicit Rows(ListDialog *dialog) : QAbstractTableModel(dialog), m_dialog(dialog) {}

  int rowCount(const QModelIndex &parent) const override {
    // A concealed list reports no rows. This also keeps the dialog's pure virtual rowCount() from
    // being called while the constructor sets the model, since m_revealed is still false then.
    return parent.isValid() || !m_dialog->m_revealed ? 0 : m_dialog->rowCount();
  }
  int columnCount(const QModelIndex &parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_dialog->m_look.headers.size());
  }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return m_dialog->cellText(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == 0) return m_dialog->rowPicture(index.row());
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
      return m_dialog->m_look.headers.value(section);
    return {};
  }
  void beginChange() { beginResetModel(); }
  void endChange() { endResetModel(); }

 private:
  ListDialog *m_dialog;
};

ListDialog::ListDialog(const Look &look, ChatSettings *settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_look(look), m_settings(settings) {
  setObjectName(m_look.objectName);
  // close() also deletes the dialog, so it has to be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(m_look.title);
  setMinimumWidth(twips::toPixels(kMinWidth));
  resize(m_look.size);
  if (m_settings) ApplyTransparency(this, *m_settings);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture1");
  outer->addWidget(m_frame, 1);
  auto *body = new QVBoxLayout(m_frame);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  m_titleStrip = Skin::titleStrip(m_frame, QStringLiteral("Picture2"), m_look.title);
  m_titleStrip->setAutoFillBackground(true);
  m_heading = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  body->addWidget(m_titleStrip);

  // The list and, in its place while a join runs, the progress panel.
  auto *middle = new QGridLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  m_list = new QTreeView(m_frame);
  m_list->setObjectName(QStringLiteral("List1"));
  m_list->setToolTip(QStringLiteral("Select a Channel to Join.."));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_rows = new Rows(this);
  // The header has no sections before it has a model, so the column widths below can only be set
  // after this.
  m_list->setModel(m_rows);
  for (int c = 0; c < m_look.columnWidths.size(); ++c) m_list->setColumnWidth(c, m_look.columnWidths[c]);
  // Turning sorting off also makes the header unclickable and hides its indicator, so the next two
  // calls have to come after it. The view never sorts; a click on a header goes to
  // headerClicked().
  m_list->setSortingEnabled(false);
  m_list->header()->setSectionsClickable(true);
  m_list->header()->setSortIndicatorShown(true);
  m_list->header()->setStretchLastSection(m_look.lastColumnStretches);
  closeOnEscape(this);
  middle->addWidget(m_list, 0, 0);
  m_progress = panel(m_frame, "Picture3");
  m_progress->setFixedSize(m_look.progressSize);
  auto *progressLayout = new QVBoxLayout(m_progress);
  QLabel *joiningLabel = label(m_progress, "Label4", m_look.joining);
  QFont bold = joiningLabel->font();
  bold.setBold(true);
  joiningLabel->setFont(bold);
  m_progressText = label(m_progress, "Label6", m_look.waitText);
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

  connect(join, &QPushButton::clicked, this, [this] { Join(); });
  connect(create, &QPushButton::clicked, this, [this] { Create(); });
  connect(refresh, &QPushButton::clicked, this, &ListDialog::Refresh);
  connect(cancel, &QPushButton::clicked, this, &QWidget::close);
  connect(m_list, &QTreeView::doubleClicked, this,
          [this](const QModelIndex &index) { joinRow(index.isValid() ? index.row() : -1); });
  connect(m_list->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { headerClicked(column); });
  // Each step arms the timer again. A single-shot timer is already inactive when its timeout
  // arrives, so joining() is false by the time finishJoin() runs.
  m_joinTimer.setSingleShot(true);
  connect(&m_joinTimer, &QTimer::timeout, this, &ListDialog::joinStep);

  setWindowPicture(this, m_titleStrip);
  RestoreFormPos(this, false);
  // Called from a constructor, this runs ListDialog's own DoSkin() even where a subclass overrides
  // it, and it needs all the widgets made above.
  DoSkin();
  RestoreColumnWidths(m_list, m_look.widthsKey, static_cast<int>(m_look.headers.size()));
  // A hidden column counts as 0 pixels wide, so fitFillColumn() loses nothing to it.
  m_list->setColumnHidden(m_look.hiddenColumn, true);
  m_list->viewport()->installEventFilter(this);
  m_list->installEventFilter(this);
}

ListDialog::~ListDialog() = default;

void ListDialog::DoSkin() {
  const ColorScheme c = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, c);
  Skin::apply(m_buttons, Skin::Role::Panel, c);
  Skin::apply(m_frame, Skin::Role::Frame, c);
  Skin::apply(m_progress, Skin::Role::Frame, c);
  Skin::apply(m_heading, Skin::Role::TitleText, c);
  Skin::apply(m_list, Skin::Role::DataView, c);
}

QString ListDialog::progressText() const {
  return m_progressText->text();
}

// Looks up by object name, such as "XPButton4" for Join, not by caption; null when no button has
// that name.
QPushButton *ListDialog::button(const QString &name) const {
  for (QPushButton *b : m_buttonList)
    if (b->objectName() == name) return b;
  return nullptr;
}

void ListDialog::setButtonsEnabled(bool enabled) {
  for (QPushButton *b : std::as_const(m_buttonList)) b->setEnabled(enabled);
}

int ListDialog::currentRow() const {
  // The view has no rows while concealed, so its own current index would say that nothing is
  // chosen.
  if (!m_revealed) return m_hiddenCurrent;
  const QModelIndex current = m_list->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// A row outside 0 to rowCount() - 1 clears the choice: with three rows, 5 and -1 both leave none
// chosen.
void ListDialog::setCurrentRow(int row) {
  const bool valid = row >= 0 && row < rowCount();
  if (!m_revealed)
    m_hiddenCurrent = valid ? row : -1;
  else
    m_list->setCurrentIndex(valid ? m_rows->index(row, 0) : QModelIndex());
}

void ListDialog::reveal() {
  if (m_revealed) return;
  m_rows->beginChange();
  m_revealed = true;
  m_rows->endChange();
  // The reset drops the view's current index, so the choice is made again, after m_revealed is set
  // so that it goes to the view. It is checked against rowCount() anew, as the rows may have
  // changed meanwhile.
  setCurrentRow(m_hiddenCurrent);
  if (m_hiddenScroll > 0) {
    // The view lays its rows out late, after a reset. Without this the scroll bar would still have
    // its old range and cut the value down to it.
    m_list->doItemsLayout();
    m_list->verticalScrollBar()->setValue(m_hiddenScroll);
  }
}

void ListDialog::conceal() {
  if (!m_revealed) return;
  // Both are read before the reset, which clears them in the view, and while m_revealed still
  // makes currentRow() ask the view.
  m_hiddenCurrent = currentRow();
  m_hiddenScroll = m_list->verticalScrollBar()->value();
  m_rows->beginChange();
  m_revealed = false;
  m_rows->endChange();
}

int ListDialog::findRow(const QString &name) const {
  for (int row = 0; row < rowCount(); ++row)
    if (cellText(row, m_look.nameColumn).compare(name, Qt::CaseInsensitive) == 0) return row;
  return -1;
}

// Has to come before the subclass touches its rows, and each call needs its rowsChanged(), or the
// view is left in the middle of a model reset.
void ListDialog::rowsChanging() {
  m_rows->beginChange();
}

void ListDialog::rowsChanged(int current) {
  m_rows->endChange();
  // New rows in a hidden list show from the top, as the view would.
  if (!m_revealed) m_hiddenScroll = 0;
  // Comes after the reset has ended, because `current` counts in the new rows. In a concealed list
  // it is only remembered, for reveal() to apply.
  setCurrentRow(current);
}

void ListDialog::Refresh() {
  rowsChanging();
  clearRows();
  rowsChanged(-1);
  // The buttons are off just while requestList() runs, not until the server has answered.
  setButtonsEnabled(false);
  requestList();
  setButtonsEnabled(true);
}

void ListDialog::startJoin() {
  // Hiding the list sends it a Hide event, on which eventFilter() calls conceal(); the chosen row
  // stays readable through currentRow().
  m_list->hide();
  m_progress->show();
  setButtonsEnabled(false);
  m_joinStep = 0;
  // The first step is taken directly, so the panel shows 0% at once instead of what the last join
  // left.
  joinStep();
}

void ListDialog::joinStep() {
  // Steps 0 to 25 show 0% to 100%, four at a time: step 10 reads "Please Wait...(40%)". Step 25
  // arms the timer once more, and the call after it finds 26 and finishes.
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
  // Cleared before finishJoin(), which may set it through handKeyboardOver(); a call made any
  // earlier than that would be forgotten here and the dialog would close at once.
  m_handedOver = false;
  finishJoin();
  if (!m_handedOver) close();
}

void ListDialog::handKeyboardOver() {
  m_handedOver = true;
  CloseOnceKeyboardMoves(this);
}

// Uses the same key and column count as the constructor's restore, so the two have to change
// together.
void ListDialog::saveLayout() {
  SaveFormPos(this);
  SaveColumnWidths(m_list, m_look.widthsKey, static_cast<int>(m_look.headers.size()));
}

void ListDialog::fitFillColumn() {
  // What the list shows beside its scroll bar, less the other columns.
  int rest = m_list->viewport()->width();
  for (int c = 0; c < m_look.headers.size(); ++c)
    if (c != m_look.fillColumn) rest -= m_list->columnWidth(c);
  // With 400 pixels in the viewport and other columns of 60 and 90, the fill column gets 250.
  if (rest > twips::toPixels(kFillMin)) m_list->setColumnWidth(m_look.fillColumn, rest);
}

// `row` only decides whether to join, and is not passed on to Join(). A row of -1, from a double
// click on no valid index, does nothing.
void ListDialog::joinRow(int row) {
  if (row >= 0 && !cellText(row, m_look.nameColumn).isEmpty()) Join();
}

bool ListDialog::eventFilter(QObject *watched, QEvent *event) {
  // The list's own width changes with the window's and with its scroll bar.
  if (watched == m_list->viewport() && event->type() == QEvent::Resize) fitFillColumn();
  // The list also gets Show and Hide when the whole dialog is shown or hidden, so its rows first
  // reach the view as the dialog opens.
  if (watched == m_list && event->type() == QEvent::Show) reveal();
  if (watched == m_list && event->type() == QEvent::Hide) conceal();
  // Enter on a row joins it, as a double click does.
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentRow() >= 0) {
      joinRow(currentRow());
      // The key stops here even when the row has no name and nothing was joined. With no row
      // chosen it goes on to the list.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
