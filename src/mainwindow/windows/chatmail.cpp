/*
 * Runs the member's mail window: an inbox list with a reading pane on one page, a compose form on
 * the other. The mails live in m_inbox, while the list's model, m_rows, works by their ids and
 * asks the inbox for each cell, so the two have to change together. Deleting and sending only post
 * a packet; the list and the form change when the server's answer arrives through
 * RemoveDeletedMailRows or MailSent. m_changingRows is set around row changes, so that a current
 * row moved by them opens no mail.
 */
#include "mainwindow/windows/chatmail.h"

#include "connection/outsession.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/windows/formpos.h"
#include "foundation/windows/notices.h"
#include "foundation/windows/safebrowser.h"
#include "foundation/windows/skin.h"
#include "foundation/windows/transparency.h"
#include "mainwindow/windows/idrows.h"
#include "mainwindow/windows/servicewidgets.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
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
#include <QTreeView>
#include <QVBoxLayout>

using namespace servicewidgets;

namespace {

// The number of column widths saved and restored. Both calls use it, and it matches the three
// headings given to m_rows.
constexpr int kStoredColumns = 3;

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
  // Skin builds the strip, so its caption label is fetched by object name; DoSkin colours it apart
  // from the strip.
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
  // The pages go in by the order of Page and of the rows in m_pages, because SelectPage uses one
  // number for all three.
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
  // The button stores the window's place and the column widths while the window is still up, then
  // hides it; nothing is destroyed.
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
  // Runs SelectPage through the connection made above, which sets the page and its title. Before
  // that connection the call would only mark the row.
  m_pages->setCurrentRow(Inbox);
  // Comes after buildInboxPage has set its own widths, which would otherwise overwrite the
  // restored ones.
  RestoreColumnWidths(m_list, ChatSettings::ColumnList::Mail, kStoredColumns);
  m_rows->setIcon(windowIcon());
  blankPane();
}

void ChatMail::buildInboxPage(QWidget *page) {
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto *split = new QSplitter(Qt::Vertical, page);
  m_list = new QTreeView(split);
  m_list->setObjectName(QStringLiteral("List1"));
  m_list->setRootIsDecorated(false);
  m_list->setUniformRowHeights(true);
  m_list->setAllColumnsShowFocus(true);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The rows read the inbox's mails: the list keeps no copy of them.
  m_rows = new IdRows(
      {QStringLiteral("From:"), QStringLiteral("Subject:"), QStringLiteral("Date:")},
      [this](quint64 id, int column) {
        // An id the inbox does not hold gives an empty cell. AddMailRows relies on this: the inbox
        // has already let old mails go while their rows still stand in the list.
        const MailInbox::Row *r = m_inbox.find(id);
        if (!r) return QString();
        return column == 0 ? r->sender() : column == 1 ? r->subject() : r->date();
      },
      this);
  m_list->setModel(m_rows);
  m_list->setColumnWidth(0, 110);
  m_list->setColumnWidth(1, 220);
  m_list->setContextMenuPolicy(Qt::CustomContextMenu);
  // Brings the list's key presses to eventFilter, which handles the Delete key.
  m_list->installEventFilter(this);
  m_pane = new SafeBrowser(split);
  m_pane->setObjectName(QStringLiteral("WebBrowser1"));
  m_pane->setFrameShape(QFrame::Box);
  layout->addWidget(split);

  // A click on the row that is already current sends no currentRowChanged, so clicks are handled
  // as well; that reopens a mail after the pane was blanked. When both signals come, ReadRow runs
  // twice and ends in the same state.
  connect(m_list, &QTreeView::clicked, this, [this](const QModelIndex &index) { ReadRow(index.row()); });
  // The selection model is made by setModel, so this has to follow it. Another setModel later
  // would bring a new selection model without this connection.
  connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &current) {
            // Rows that come and go move what is current: only the member's
            // choice opens a mail.
            if (current.isValid() && !m_changingRows) ReadRow(current.row());
          });
  // For a scrolling view the position is in the viewport's coordinates, so the viewport maps it to
  // the screen.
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
  // Off until updateSendButton finds the three fields fit to send.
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
  // Only the message row takes spare height; the one-line fields keep theirs.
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

std::optional<in::MailRecord> ChatMail::recordOf(int row) const {
  // Goes from row to id in m_rows and from id to mail in m_inbox. The range check lets callers
  // pass the -1 of currentRow() and get no mail. The result is a copy, so it stays good when the
  // inbox changes.
  const MailInbox::Row *r = row >= 0 && row < m_rows->rowCount() ? m_inbox.find(m_rows->idAt(row)) : nullptr;
  if (!r) return std::nullopt;
  return r->record();
}

// The current row is not the selection: several rows can be selected while one is current. Reply
// and forward take the subject from the current one.
int ChatMail::currentRow() const {
  const QModelIndex current = m_list->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// The inbox takes the records first and reports how many are new and which old ids it let go. The
// list then follows: the rows of those ids leave, and the new ids are sorted in.
int ChatMail::AddMailRows(const QList<in::MailRecord> &records, bool complete) {
  QList<quint64> letGo;
  const int added = m_inbox.add(records, &letGo);
  m_changingRows = true;
  m_rows->remove(letGo, m_list->selectionModel());
  QList<quint64> ids;
  ids.reserve(added);
  // The new mails are the last `added` rows of the inbox: with 10 mails of which 3 are new, i runs
  // over 7, 8 and 9.
  for (qsizetype i = m_inbox.count() - added; i < m_inbox.count(); ++i) ids << m_inbox.rows()[i].id;
  if (!ids.isEmpty()) {
    // Newest first; mails of one time in the order they came.
    m_rows->insertSorted(ids, [this](quint64 a, quint64 b) {
      // The pointers are used unchecked, so every id in the list must still be in the inbox here.
      // That is why the rows let go have to leave before this sort.
      const MailInbox::Row *ra = m_inbox.find(a);
      const MailInbox::Row *rb = m_inbox.find(b);
      // The arguments are swapped, so the later key comes first. With equal keys the lower id
      // wins: 4 stays ahead of 7.
      if (ra->sortKey() != rb->sortKey()) return mail::KeyBefore(rb->sortKey(), ra->sortKey());
      return a < b;
    });
  }
  m_changingRows = false;
  if (complete) ShowMailCount();
  return static_cast<int>(letGo.size());
}

// Rows go only for mails the inbox really held. The pane is blanked and the count shown again even
// when nothing matched, so no deleted mail stays on view.
void ChatMail::RemoveDeletedMailRows(const QList<in::MailInboxPruned::Deleted> &deleted) {
  QList<quint64> gone;
  if (m_inbox.remove(deleted, &gone) > 0) {
    m_changingRows = true;
    m_rows->remove(gone, m_list->selectionModel());
    m_changingRows = false;
  }
  blankPane();
  ShowMailCount();
  // Focus set in a hidden window would take effect at its next showing and move the member to the
  // list then.
  if (isVisible()) m_list->setFocus();
}

void ChatMail::ShowMailCount() {
  const int n = m_inbox.count();
  m_pages->item(Inbox)->setText(mail::InboxCaption(n));
  // The title carries the count only on the inbox page; on the compose page it must keep that
  // page's own title.
  if (m_pages->currentRow() == Inbox) m_pageTitle->setText(mail::InboxCaption(n));
  Q_EMIT mailCountChanged(n);
}

void ChatMail::blankPane() {
  m_pane->clear();
  m_pane->setHtml(blankPage());
}

void ChatMail::ReadRow(int row) {
  // The pane is cleared before the checks, so a row without a mail or with an empty body leaves
  // nothing of the mail read before.
  const std::optional<in::MailRecord> record = recordOf(row);
  m_pane->clear();
  if (!record || record->body.isEmpty()) return;
  m_pane->setHtml(mail::ReadingPaneHtml(*record));
}

// The selection model promises no row order, so the rows are sorted; replies and deletions then
// run from the top of the list down.
QList<int> ChatMail::selectedInListOrder() const {
  QList<int> out;
  for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) out << index.row();
  std::sort(out.begin(), out.end());
  return out;
}

// The menu stays shut without a current mail or when its subject is empty. Forwarding handles the
// current mail alone, so with two or more rows selected that item is greyed.
bool ChatMail::prepareRowMenu() {
  const std::optional<in::MailRecord> current = recordOf(currentRow());
  if (!current || current->subject.isEmpty()) return false;
  m_forward->setEnabled(selectedInListOrder().size() <= 1);
  return true;
}

void ChatMail::ReplyToSelected() {
  const std::optional<in::MailRecord> current = recordOf(currentRow());
  if (!current) return;
  QStringList senders;
  for (int row : selectedInListOrder())
    if (const std::optional<in::MailRecord> r = recordOf(row)) senders << r->sender;
  // With nothing selected the reply goes to the sender of the current mail. The subject is the
  // current mail's in either case, however many senders are gathered.
  if (senders.isEmpty()) senders << current->sender;
  const QString subject = current->subject;
  SelectPage(Compose);
  m_to->setText(mail::ReplyRecipients(senders));
  m_subject->setText(mail::ReplySubject(subject));
  m_message->setFocus();
}

void ChatMail::ForwardCurrent() {
  const std::optional<in::MailRecord> current = recordOf(currentRow());
  if (!current) return;
  const in::MailRecord mail = *current;
  SelectPage(Compose);
  // A forwarded mail has no recipient yet: the field is emptied of any earlier text and gets the
  // focus at the end.
  m_to->clear();
  m_subject->setText(mail::ForwardSubject(mail.subject));
  // The breaks the author typed come back as line ends; sending turns them into "<br>" again.
  static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                            QRegularExpression::CaseInsensitiveOption);
  // The pattern takes the break tag in upper or lower case, with or without a closing slash. The
  // replacement is done on a temporary copy, as the record is const.
  m_message->setPlainText(QString(mail.body).replace(lineBreak, QStringLiteral("\n")));
  m_to->setFocus();
}

void ChatMail::DeleteSelected() {
  // Works on the selected rows, not on the current one. A row without a mail is skipped, and with
  // no references left nothing is sent.
  QList<out::MailRef> refs;
  for (int row : selectedInListOrder())
    if (const std::optional<in::MailRecord> r = recordOf(row)) refs << MailInbox::refOf(*r);
  // Rows go when the server confirms.
  if (!refs.isEmpty() && m_sender) m_sender->SendPacket(out::MailDelete(refs));
}

bool ChatMail::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_list && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
    DeleteSelected();
    // The key is used up here, so the list view does not handle it too.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- the compose page ---

void ChatMail::updateSendButton() {
  // Each change of a compose field comes here, also one made by code such as ComposeTo or
  // ClearCompose, since textChanged fires for those as well.
  m_send->setEnabled(mail::SendAllowed(m_to->text(), m_subject->text(), m_message->toPlainText()));
}

void ChatMail::SendNow() {
  const QStringList recipients = mail::Recipients(m_to->text());
  // This method can be called without the button, so a recipient field that yields no names is
  // caught here too.
  if (recipients.isEmpty()) return;
  const QString subject = m_subject->text();
  // The body is converted before the checks, so that CheckWireText sees the text that will really
  // be sent. The first check that fails ends the sending, and the fields stay as they are.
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
  // The form is emptied only on the server's confirmation. MailComposeFailed leaves it alone, so
  // the member can correct the text and send again.
  ClearCompose();
  m_replies.show({.title = QStringLiteral("Tavemo Chat Service"),
                  .text = QStringLiteral("Your Message(s) have been sent!")});
}

void ChatMail::MailComposeFailed(const QString &text) {
  m_replies.show({.title = QStringLiteral("Error: Error Composing Message.."), .text = text});
}

// --- login steps and pages ---

void ChatMail::SetMailOnline(bool online) {
  if (!online) {
    // Inbox and rows are emptied together, as each row finds its mail by id. What is typed on the
    // compose page stays.
    m_inbox.clear();
    m_rows->clear();
    blankPane();
    m_send->setEnabled(false);
  } else {
    // Text may still stand in the compose fields from before, so the button is worked out again
    // rather than simply switched on.
    updateSendButton();
  }
  for (QWidget *w : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(m_to),
                     static_cast<QWidget *>(m_subject), static_cast<QWidget *>(m_message)})
    w->setEnabled(online);
}

void ChatMail::SelectPage(int page) {
  // Also drops the -1 that the page list reports when no row is current.
  if (page < 0 || page >= m_stack->count()) return;
  m_stack->setCurrentIndex(page);
  if (m_pages->currentRow() != page) {
    // Without the blocker, setting the row would send currentRowChanged and run this method a
    // second time.
    const QSignalBlocker quiet(m_pages);
    m_pages->setCurrentRow(page);
  }
  // The inbox title repeats its row's caption with the count, while the compose row reads
  // "Compose!" and its title "Compose".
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
  // Only the minimised flag is cleared, so a window that was maximised before comes back
  // maximised.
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
  // Recipient and subject are filled in already, so typing starts in the message.
  m_message->setFocus();
}

void ChatMail::saveColumns() const {
  SaveColumnWidths(m_list, ChatSettings::ColumnList::Mail, kStoredColumns);
}

void ChatMail::closeEvent(QCloseEvent *event) {
  // Qt leaves a window open when its close event is ignored, so the hiding is done here by hand.
  event->ignore();
  saveColumns();
  hide();
}
