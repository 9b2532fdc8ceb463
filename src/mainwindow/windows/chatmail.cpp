#include "mainwindow/windows/chatmail.h"

#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/listrows.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace servicewidgets;

namespace {

constexpr int kStoredColumns = 3;
constexpr int kRecordRole = Qt::UserRole;  // the row's id in the inbox
constexpr int kKeyColumn = 4;

// Newest first; mails of one time in the order they came.
bool newestFirst(const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
  const QString keyA = a->text(kKeyColumn);
  const QString keyB = b->text(kKeyColumn);
  if (keyA != keyB) return mail::KeyBefore(keyB, keyA);
  return a->data(0, kRecordRole).toULongLong() < b->data(0, kRecordRole).toULongLong();
}

// The reading pane before any mail is read.
QString blankPage() {
  return QStringLiteral("<html></html>");
}

}  // namespace

ChatMail::ChatMail(ChatSettings *settings, Sender *sender, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_sender(sender) {
  setObjectName(QStringLiteral("ChatMail"));
  setWindowTitle(QStringLiteral("Tavemo Message Center."));
  resize(640, 480);

  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_frame = panel(this, "Picture2");
  outer->addWidget(m_frame, 1);
  auto *layout = new QVBoxLayout(m_frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_titleStrip =
      Skin::titleStrip(m_frame, QStringLiteral("Picture4"), QStringLiteral("Tavemo Message Center."));
  m_titleStrip->setAutoFillBackground(true);
  m_title = m_titleStrip->findChild<QLabel *>(QStringLiteral("Label7"));
  layout->addWidget(m_titleStrip);

  auto *body = new QHBoxLayout;
  body->setContentsMargins(6, 6, 6, 6);
  m_pages = new QListWidget(m_frame);
  m_pages->setObjectName(QStringLiteral("lstOptions"));
  m_pages->addItems({mail::InboxCaption(0), QStringLiteral("Compose!")});
  m_pages->setFixedWidth(100);
  body->addWidget(m_pages);
  auto *right = new QVBoxLayout;
  m_pageTitle = label(m_frame, "lbltitle", mail::InboxCaption(0));
  QFont bold = m_pageTitle->font();
  bold.setBold(true);
  m_pageTitle->setFont(bold);
  right->addWidget(m_pageTitle);
  m_stack = new QStackedWidget(m_frame);
  m_stack->setObjectName(QStringLiteral("picOptions"));
  auto *inboxPage = new QWidget(m_stack);
  inboxPage->setObjectName(QStringLiteral("picOptions0"));
  auto *composePage = new QWidget(m_stack);
  composePage->setObjectName(QStringLiteral("picOptions1"));
  buildInboxPage(inboxPage);
  buildComposePage(composePage);
  m_stack->addWidget(inboxPage);
  m_stack->addWidget(composePage);
  right->addWidget(m_stack, 1);
  body->addLayout(right, 1);
  layout->addLayout(body, 1);

  m_buttonPanel = panel(m_frame, "Picture11");
  auto *buttons = new QHBoxLayout(m_buttonPanel);
  buttons->setContentsMargins(6, 4, 6, 4);
  buttons->addStretch();
  QPushButton *exit = button(m_buttonPanel, "Command3", QStringLiteral("&Exit"));
  buttons->addWidget(exit);
  layout->addWidget(m_buttonPanel);
  auto *status = new QStatusBar(this);
  status->setObjectName(QStringLiteral("StatusBar1"));
  outer->addWidget(status);

  m_rowMenu = new QMenu(this);
  m_rowMenu->setObjectName(QStringLiteral("mnu"));
  m_reply = m_rowMenu->addAction(QStringLiteral("Reply to Sender(s).."));
  m_reply->setObjectName(QStringLiteral("mnureply"));
  m_forward = m_rowMenu->addAction(QStringLiteral("Forward Message.."));
  m_forward->setObjectName(QStringLiteral("mnuforward"));
  m_rowMenu->addSeparator();
  m_delete = m_rowMenu->addAction(QStringLiteral("Delete Selected.."));
  m_delete->setObjectName(QStringLiteral("mnudelete"));

  connect(m_pages, &QListWidget::currentRowChanged, this, &ChatMail::SelectPage);
  connect(exit, &QPushButton::clicked, this, [this] {
    SaveFormPos(this);
    saveColumns();
    hide();
  });
  connect(m_reply, &QAction::triggered, this, &ChatMail::ReplyToSelected);
  connect(m_forward, &QAction::triggered, this, &ChatMail::ForwardCurrent);
  connect(m_delete, &QAction::triggered, this, &ChatMail::DeleteSelected);

  setWindowPicture(this, m_titleStrip);
  if (m_settings) ApplyTransparency(this, *m_settings);
  RestoreFormPos(this, false);
  DoSkin();
  m_pages->setCurrentRow(Inbox);
  RestoreColumnWidths(m_list, ChatSettings::ColumnList::Mail, kStoredColumns);
  blankPane();
}

void ChatMail::buildInboxPage(QWidget *page) {
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *split = new QSplitter(Qt::Vertical, page);
  m_list = new QTreeWidget(split);
  m_list->setObjectName(QStringLiteral("List1"));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setHeaderLabels({QStringLiteral("From:"), QStringLiteral("Subject:"), QStringLiteral("Date:"),
                           QStringLiteral("message"), QStringLiteral("sorting")});
  // The body and the date key are kept with the row, not shown.
  m_list->setColumnHidden(3, true);
  m_list->setColumnHidden(4, true);
  m_list->setColumnWidth(0, 110);
  m_list->setColumnWidth(1, 220);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  m_list->installEventFilter(this);
  m_pane = new SafeBrowser(split);
  m_pane->setObjectName(QStringLiteral("WebBrowser1"));
  m_pane->setFrameShape(QFrame::Box);
  layout->addWidget(split);

  connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *row) { ReadRow(row); });
  connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *row) {
    if (row) ReadRow(row);
  });
  connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    if (prepareRowMenu()) m_rowMenu->popup(m_list->viewport()->mapToGlobal(pos));
  });
}

void ChatMail::buildComposePage(QWidget *page) {
  auto *grid = new QGridLayout(page);
  grid->setContentsMargins(0, 0, 0, 0);
  m_to = new QLineEdit(page);
  m_to->setObjectName(QStringLiteral("ToField"));
  m_subject = new QLineEdit(page);
  m_subject->setObjectName(QStringLiteral("Subject"));
  m_message = new QPlainTextEdit(page);
  m_message->setObjectName(QStringLiteral("Message"));
  m_send = button(page, "Command1", QStringLiteral("&Send Now"));
  m_send->setEnabled(false);
  m_labels = {label(page, "Label11", QStringLiteral("Recipient(s):")),
              label(page, "Label9", QStringLiteral("Subject:")),
              label(page, "Label10", QStringLiteral("Message:"))};
  grid->addWidget(m_labels[0], 0, 0);
  grid->addWidget(m_to, 0, 1);
  grid->addWidget(m_labels[1], 1, 0);
  grid->addWidget(m_subject, 1, 1);
  grid->addWidget(m_labels[2], 2, 0, Qt::AlignTop);
  grid->addWidget(m_message, 2, 1);
  grid->addWidget(m_send, 3, 1, Qt::AlignRight);
  grid->setRowStretch(2, 1);

  connect(m_to, &QLineEdit::textChanged, this, &ChatMail::updateSendButton);
  connect(m_subject, &QLineEdit::textChanged, this, &ChatMail::updateSendButton);
  connect(m_message, &QPlainTextEdit::textChanged, this, &ChatMail::updateSendButton);
  connect(m_send, &QPushButton::clicked, this, &ChatMail::SendNow);
}

void ChatMail::DoSkin() {
  const ColorScheme scheme = Skin::schemeOf(m_settings);
  Skin::apply(m_titleStrip, Skin::Role::TitleBar, scheme);
  Skin::apply(m_buttonPanel, Skin::Role::Panel, scheme);
  Skin::apply(m_title, Skin::Role::TitleText, scheme);
  Skin::apply(m_frame, Skin::Role::Frame, scheme);
  Skin::apply(m_pages, Skin::Role::DataView, scheme);
  Skin::apply(m_pageTitle, Skin::Role::BodyLabel, scheme);
  for (QLabel *l : std::as_const(m_labels)) Skin::apply(l, Skin::Role::BodyLabel, scheme);
  for (int i = 0; i < m_stack->count(); ++i) Skin::apply(m_stack->widget(i), Skin::Role::Frame, scheme);
  Skin::apply(m_to, Skin::Role::DataView, scheme);
  Skin::apply(m_subject, Skin::Role::DataView, scheme);
  Skin::apply(m_message, Skin::Role::DataView, scheme);
  Skin::apply(m_list, Skin::Role::DataView, scheme);
  Skin::apply(m_pane, Skin::Role::ChatView, scheme);
}

// --- the inbox ---

const in::MailRecord *ChatMail::recordOf(const QTreeWidgetItem *row) const {
  return row ? m_inbox.find(row->data(0, kRecordRole).toULongLong()) : nullptr;
}

int ChatMail::AddMailRows(const QList<in::MailRecord> &records, bool complete) {
  QList<quint64> letGo;
  const int added = m_inbox.add(records, &letGo);
  if (!letGo.isEmpty()) {
    QList<QTreeWidgetItem *> old;
    for (quint64 id : std::as_const(letGo))
      if (QTreeWidgetItem *item = m_items.take(id)) old << item;
    const QSignalBlocker quiet(m_list);
    listrows::remove(m_list, old);
  }
  QList<QTreeWidgetItem *> rows;
  rows.reserve(added);
  const QIcon icon = windowIcon();
  for (qsizetype i = m_inbox.count() - added; i < m_inbox.count(); ++i) {
    const MailInbox::Row &r = m_inbox.rows()[i];
    auto *item = new QTreeWidgetItem(QStringList{r.sender, r.subject, r.date, r.body, r.sortKey});
    item->setData(0, kRecordRole, r.id);
    item->setIcon(0, icon);
    m_items.insert(r.id, item);
    rows << item;
  }
  if (!rows.isEmpty()) {
    const QSignalBlocker quiet(m_list);
    listrows::insertSorted(m_list, rows, newestFirst);
  }
  if (complete) ShowMailCount();
  return static_cast<int>(letGo.size());
}

void ChatMail::RemoveDeletedMailRows(const QList<in::MailInboxPruned::Deleted> &deleted) {
  QList<quint64> gone;
  if (m_inbox.remove(deleted, &gone) > 0) {
    QList<QTreeWidgetItem *> rows;
    for (quint64 id : std::as_const(gone))
      if (QTreeWidgetItem *item = m_items.take(id)) rows << item;
    const QSignalBlocker quiet(m_list);
    listrows::remove(m_list, rows);
  }
  blankPane();
  ShowMailCount();
  if (isVisible()) m_list->setFocus();
}

void ChatMail::ShowMailCount() {
  const int n = m_inbox.count();
  m_pages->item(Inbox)->setText(mail::InboxCaption(n));
  if (m_pages->currentRow() == Inbox) m_pageTitle->setText(mail::InboxCaption(n));
  Q_EMIT mailCountChanged(n);
}

void ChatMail::blankPane() {
  m_pane->clear();
  m_pane->setHtml(blankPage());
}

void ChatMail::ReadRow(QTreeWidgetItem *row) {
  const in::MailRecord *record = recordOf(row);
  m_pane->clear();
  if (!record || record->body.isEmpty()) return;
  m_pane->setHtml(mail::ReadingPaneHtml(*record));
}

QList<QTreeWidgetItem *> ChatMail::selectedInListOrder() const {
  QList<QTreeWidgetItem *> out;
  for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    if (m_list->topLevelItem(i)->isSelected()) out << m_list->topLevelItem(i);
  return out;
}

bool ChatMail::prepareRowMenu() {
  const in::MailRecord *current = recordOf(m_list->currentItem());
  if (m_list->topLevelItemCount() == 0 || !current || current->subject.isEmpty()) return false;
  m_forward->setEnabled(selectedInListOrder().size() <= 1);
  return true;
}

void ChatMail::ReplyToSelected() {
  const in::MailRecord *current = recordOf(m_list->currentItem());
  if (!current) return;
  QStringList senders;
  for (QTreeWidgetItem *row : selectedInListOrder())
    if (const in::MailRecord *r = recordOf(row)) senders << r->sender;
  if (senders.isEmpty()) senders << current->sender;
  const QString subject = current->subject;
  SelectPage(Compose);
  m_to->setText(mail::ReplyRecipients(senders));
  m_subject->setText(mail::ReplySubject(subject));
  m_message->setFocus();
}

void ChatMail::ForwardCurrent() {
  const in::MailRecord *current = recordOf(m_list->currentItem());
  if (!current) return;
  const in::MailRecord mail = *current;
  SelectPage(Compose);
  m_to->clear();
  m_subject->setText(mail::ForwardSubject(mail.subject));
  // The breaks the author typed come back as line ends; sending turns them into "<br>" again.
  static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                            QRegularExpression::CaseInsensitiveOption);
  m_message->setPlainText(QString(mail.body).replace(lineBreak, QStringLiteral("\n")));
  m_to->setFocus();
}

void ChatMail::DeleteSelected() {
  QList<out::MailRef> refs;
  for (QTreeWidgetItem *row : selectedInListOrder())
    if (const in::MailRecord *r = recordOf(row)) refs << MailInbox::refOf(*r);
  // Rows go when the server confirms.
  if (!refs.isEmpty() && m_sender) m_sender->SendPacket(out::MailDelete(refs));
}

bool ChatMail::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_list && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
    DeleteSelected();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- the compose page ---

void ChatMail::updateSendButton() {
  m_send->setEnabled(mail::SendAllowed(m_to->text(), m_subject->text(), m_message->toPlainText()));
}

void ChatMail::SendNow() {
  const QStringList recipients = mail::Recipients(m_to->text());
  if (recipients.isEmpty()) return;
  const QString subject = m_subject->text();
  const QString body = mail::BodyForWire(m_message->toPlainText());
  if (!CheckWireText(QStringLiteral("recipient list"), m_to->text(), this)) return;
  if (!CheckWireText(QStringLiteral("subject"), subject, this)) return;
  if (!CheckWireText(QStringLiteral("message"), body, this)) return;
  // The page keeps its text until the server says the mail went.
  if (m_sender) m_sender->SendPacket(out::MailPost(recipients, body, subject));
}

void ChatMail::ClearCompose() {
  m_subject->clear();
  m_message->clear();
  m_to->clear();
}

void ChatMail::MailSent() {
  ClearCompose();
  m_box = OpenBox(QMessageBox::NoIcon, QStringLiteral("Tavemo Chat Service"),
                  QStringLiteral("Your Message(s) have been sent!"), QMessageBox::Ok, this);
}

void ChatMail::MailComposeFailed(const QString &text) {
  m_box = OpenBox(QMessageBox::NoIcon, QStringLiteral("Error: Error Composing Message.."), text,
                  QMessageBox::Ok, this);
}

// --- login steps and pages ---

void ChatMail::SetMailOnline(bool online) {
  if (!online) {
    m_inbox.clear();
    m_items.clear();
    m_list->clear();
    blankPane();
    m_send->setEnabled(false);
  } else {
    updateSendButton();
  }
  for (QWidget *w : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_to),
                     static_cast<QWidget *>(m_subject), static_cast<QWidget *>(m_message)})
    w->setEnabled(online);
}

void ChatMail::SelectPage(int page) {
  if (page < 0 || page >= m_stack->count()) return;
  m_stack->setCurrentIndex(page);
  if (m_pages->currentRow() != page) {
    const QSignalBlocker quiet(m_pages);
    m_pages->setCurrentRow(page);
  }
  m_pageTitle->setText(page == Compose ? QStringLiteral("Compose") : m_pages->item(page)->text());
}

int ChatMail::currentPage() const {
  return m_stack->currentIndex();
}

QString ChatMail::pageTitle() const {
  return m_pageTitle->text();
}

void ChatMail::ShowMailPage(Page page) {
  show();
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  SelectPage(page);
  if (page == Inbox) {
    activateWindow();
  } else {
    raise();
    m_to->setFocus();
  }
}

void ChatMail::ComposeTo(const QString &nick, const QString &subject) {
  SelectPage(Compose);
  m_to->setText(nick);
  m_subject->setText(subject);
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  m_message->setFocus();
}

void ChatMail::saveColumns() const {
  SaveColumnWidths(m_list, ChatSettings::ColumnList::Mail, kStoredColumns);
}

void ChatMail::closeEvent(QCloseEvent *event) {
  event->ignore();
  saveColumns();
  hide();
}
