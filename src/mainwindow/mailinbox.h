#pragma once

#include "connection/inmail.h"
#include "connection/outsession.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rules of the service mail: who a message goes to, the reply and
// forward forms, and how a mail reads in the reading pane.
namespace mail {

// The recipients of a "Recipient(s):" text: with "," every non-empty item,
// trimmed; without, the whole text as typed. A name given twice (any letter
// case) is kept once, so nobody gets two copies of one message.
QStringList Recipients(const QString &toField);
// "&Send Now" is usable when there is someone to send to and the subject
// and the message are not blank.
bool SendAllowed(const QString &toField, const QString &subject, const QString &message);
// The compose text with every line end as CR LF (the post turns them into "<br>").
QString BodyForWire(const QString &composeText);

QString ReplySubject(const QString &subject);    // "Re: " once
QString ForwardSubject(const QString &subject);  // "Fwd: " once
// The senders of the chosen mails for the recipient box, each once (any
// letter case), each followed by ",".
QString ReplyRecipients(const QStringList &senders);

// The reading pane's page for a mail. Sender, date and subject show as text;
// the body as text with its "<br>" line breaks.
QString ReadingPaneHtml(const in::MailRecord &mail);
// The body of a mail as the reading pane shows it: escaped, line breaks kept.
QString BodyHtml(const QString &body);

QString InboxCaption(int count);  // "Inbox (n)"
QString ReadCaption(int count);   // "&Read Messages (n).."

// Date keys of the same length compare as text; a longer one is later.
bool KeyBefore(const QString &a, const QString &b);

}  // namespace mail

// The inbox as the server listed it: rows are added once and removed only
// when the server says they are deleted, in the order they arrived.
class MailInbox {
 public:
  // Appends every record not listed yet (sender, subject, date and body all
  // equal); records earlier in the same list count. Returns how many.
  int add(const QList<in::MailRecord> &records);
  // Removes, per record, the first row with its sender, subject and date.
  // Returns how many went.
  int remove(const QList<in::MailInboxPruned::Deleted> &deleted);
  void clear() { m_rows.clear(); }

  int count() const { return static_cast<int>(m_rows.size()); }
  const QList<in::MailRecord> &rows() const { return m_rows; }

  // The deletion reference of a mail, as the server wants it back.
  static out::MailRef refOf(const in::MailRecord &mail);

 private:
  QList<in::MailRecord> m_rows;
};
