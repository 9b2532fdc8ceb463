#pragma once

#include "connection/inmail.h"
#include "connection/outsession.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <set>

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
// Why mails the server listed are not in the inbox: it let them go to keep
// within its bounds.
QString LetGoText(int count);

// Date keys of the same length compare as text; a longer one is later.
bool KeyBefore(const QString &a, const QString &b);

}  // namespace mail

// The inbox as the server listed it: rows are added once and removed only
// when the server says they are deleted, in the order they arrived. Rows are
// found by their fields, so a long listing costs the same per mail whatever
// the inbox holds.
//
// The server lists every mail it keeps each time, and only the new ones are
// added, so a server could make the inbox grow without end: it keeps at most
// kMostMails mails and kMostText characters of them. Past either, the oldest
// mails (by their date, then the order they came in) are let go.
class MailInbox {
 public:
  static constexpr int kMostMails = 5000;
  static constexpr qsizetype kMostText = 2'000'000;  // sender, date, body, subject and key

  // A mail as the inbox keeps it: its fields packed in one run of bytes,
  // each read back when asked for. A full inbox costs about what its text
  // does, not the several times that rows of strings cost.
  class Row {
   public:
    quint64 id = 0;  // never reused; later rows have larger ones

    QString sender() const { return field(0); }
    QString date() const { return field(1); }
    QString body() const { return field(2); }
    QString subject() const { return field(3); }
    const QString &sortKey() const { return m_sortKey; }
    in::MailRecord record() const { return {sender(), date(), body(), subject(), m_sortKey}; }

   private:
    friend class MailInbox;
    QString field(int index) const;

    QByteArray m_fields;  // see pack()
    QString m_sortKey;
    qsizetype m_text = 0;  // what it counts against kMostText
  };

  // Appends every record not listed yet (sender, subject, date and body all
  // equal); records earlier in the same list count. Returns how many of them
  // the inbox kept: the last rows are the new ones. `letGo`, when given, gets
  // the ids of the mails let go to stay within the bounds, new ones included.
  int add(const QList<in::MailRecord> &records, QList<quint64> *letGo = nullptr);
  // Removes, per record, the first row with its sender, subject and date.
  // Returns how many went; `gone`, when given, gets their ids.
  int remove(const QList<in::MailInboxPruned::Deleted> &deleted, QList<quint64> *gone = nullptr);
  void clear();

  int count() const { return static_cast<int>(m_rows.size()); }
  qsizetype text() const { return m_text; }
  const QList<Row> &rows() const { return m_rows; }
  const Row *find(quint64 id) const;

  // The deletion reference of a mail, as the server wants it back.
  static out::MailRef refOf(const in::MailRecord &mail);

 private:
  // `fields` in one run of bytes: their UTF-8 lengths, then their UTF-8
  // bytes. Equal runs are equal fields.
  static QByteArray pack(std::initializer_list<QStringView> fields);
  // What tells two listed mails apart (a row's own bytes), and what a
  // deletion names.
  static QByteArray listedOf(const in::MailRecord &m) { return pack({m.sender, m.date, m.body, m.subject}); }
  static QByteArray refKeyOf(QStringView sender, QStringView date, QStringView subject) {
    return pack({sender, date, subject});
  }
  static QByteArray refKeyOf(const Row &r) { return refKeyOf(r.sender(), r.date(), r.subject()); }
  static qsizetype textOf(const in::MailRecord &m);

  // The mails by age: the oldest date first, mails of one date in the order they came.
  struct Age {
    QString key;
    quint64 id = 0;
    bool operator<(const Age &o) const {
      if (key != o.key) return mail::KeyBefore(key, o.key);
      return id < o.id;
    }
  };

  QList<Row> m_rows;  // by id
  QSet<QByteArray> m_listed;
  QHash<QByteArray, QList<quint64>> m_byRef;  // the ids of the rows a deletion may name, first first
  std::set<Age> m_ages;
  qsizetype m_text = 0;
  quint64 m_lastId = 0;
};
