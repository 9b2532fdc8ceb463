#pragma once

#include "connection/inmail.h"
#include "foundation/windows/noticequeue.h"
#include "foundation/windows/skinnable.h"
#include "mainwindow/mailinbox.h"

#include <QMessageBox>
#include <QWidget>

#include <optional>

class ChatSettings;
class IdRows;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeView;
class SafeBrowser;
class Sender;

// "Tavemo Message Center.": the member's service mail as the server lists
// it, a reading pane, and the compose page. The window lives for the whole
// run; closing only hides it.
class ChatMail : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  enum Page { Inbox = 0, Compose = 1 };

  ChatMail(ChatSettings *settings, Sender *sender, QWidget *parent = nullptr);

  void DoSkin() override;

  // --- what the server's messages do ---
  // Adds the mails not listed yet, then shows the counts unless a bad record
  // cut the listing short (`complete` false). Returns how many mails the
  // inbox let go to keep within its bounds.
  int AddMailRows(const QList<in::MailRecord> &records, bool complete = true);
  void RemoveDeletedMailRows(const QList<in::MailInboxPruned::Deleted> &deleted);
  void ShowMailCount();
  void ClearCompose();
  // "Your Message(s) have been sent!" after the compose page is emptied.
  void MailSent();
  void MailComposeFailed(const QString &text);

  // --- what the login steps do ---
  void SetMailOnline(bool online);

  // --- pages ---
  // Shows the window on a page; the inbox page also activates it.
  void ShowMailPage(Page page);
  // The compose page for one member, as the member search opens it.
  void ComposeTo(const QString &nick, const QString &subject);
  void SelectPage(int page);
  int currentPage() const;
  QString pageTitle() const;

  // --- the inbox ---
  int rowCount() const { return m_inbox.count(); }
  const MailInbox &inbox() const { return m_inbox; }
  QTreeView *inboxList() const { return m_list; }
  SafeBrowser *readingPane() const { return m_pane; }
  QListWidget *pageList() const { return m_pages; }
  QMenu *rowMenu() const { return m_rowMenu; }
  // The mail of the inbox list's row `row` in the reading pane.
  void ReadRow(int row);
  void ReplyToSelected();
  void ForwardCurrent();
  void DeleteSelected();
  // Prepares the row menu as a right click does; false when it stays shut.
  bool prepareRowMenu();

  // --- the compose page ---
  QLineEdit *toField() const { return m_to; }
  QLineEdit *subjectField() const { return m_subject; }
  QPlainTextEdit *messageField() const { return m_message; }
  QPushButton *sendButton() const { return m_send; }
  void SendNow();
  // The box of the server's answer to a mail sent, while it is open; later
  // answers wait for it.
  QMessageBox *replyBox() const { return m_replies.current(); }

 Q_SIGNALS:
  // The inbox count changed or was shown again: every place that shows it follows.
  void mailCountChanged(int count);

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void buildInboxPage(QWidget *page);
  void buildComposePage(QWidget *page);
  void blankPane();
  void updateSendButton();
  // The mail of a row of the list; none for -1.
  std::optional<in::MailRecord> recordOf(int row) const;
  int currentRow() const;
  QList<int> selectedInListOrder() const;
  void saveColumns() const;

  ChatSettings *m_settings;
  Sender *m_sender;
  MailInbox m_inbox;
  NoticeQueue m_replies{this};
  QWidget *m_frame;           // Picture2
  QWidget *m_titleStrip;      // Picture4
  QLabel *m_title;            // Label7
  QListWidget *m_pages;       // lstOptions
  QLabel *m_pageTitle;        // lbltitle
  QStackedWidget *m_stack;    // picOptions
  QTreeView *m_list;          // List1
  IdRows *m_rows;             // the inbox's mails, newest first
  SafeBrowser *m_pane;        // WebBrowser1
  QLineEdit *m_to;            // ToField
  QLineEdit *m_subject;       // Subject
  QPlainTextEdit *m_message;  // Message
  QPushButton *m_send;        // Command1
  QList<QLabel *> m_labels;   // the compose page's labels
  QWidget *m_buttonPanel;     // Picture11
  QMenu *m_rowMenu;           // mnu
  QAction *m_reply;           // mnureply
  QAction *m_forward;         // mnuforward
  QAction *m_delete;          // mnudelete

  // Rows come and go: the current row moves by itself, and opens no mail.
  bool m_changingRows = false;
};
