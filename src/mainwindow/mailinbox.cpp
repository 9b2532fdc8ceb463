/*
 * Holds the text rules for composing and showing mail, and the bounded inbox behind them.
 * MailInbox keeps its rows in id order and three indexes beside them: the packed fields to spot a
 * mail listed again, the deletion keys to find what a deletion names, and the ages to choose what
 * to let go. add(), remove() and clear() must change the rows, the indexes and the text total
 * together, since each index leads back to a row that has to exist.
 */
#include "mainwindow/mailinbox.h"

#include <QRegularExpression>
#include <QVarLengthArray>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace mail {

// "Ann, Bob,,ann" gives "Ann" and "Bob": the empty item is dropped and "ann" matches "Ann".
// Without a comma, spaces around the name are kept.
QStringList Recipients(const QString &toField) {
  QStringList items;
  if (toField.contains(u','))
    items = toField.split(u',');
  else
    items = {toField};
  QStringList out;
  for (QString item : items) {
    if (toField.contains(u',')) item = item.trimmed();
    if (item.trimmed().isEmpty()) continue;
    bool known = false;
    for (const QString &have : std::as_const(out))
      known = known || have.compare(item, Qt::CaseInsensitive) == 0;
    if (!known) out << item;
  }
  return out;
}

bool SendAllowed(const QString &toField, const QString &subject, const QString &message) {
  return !Recipients(toField).isEmpty() && !subject.trimmed().isEmpty() && !message.trimmed().isEmpty();
}

QString BodyForWire(const QString &composeText) {
  QString text = composeText;
  // CR LF has to become LF before single CRs do, or each pair would turn into two line ends.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return text;
}

namespace {

// The match minds letter case: "RE: x" becomes "Re: RE: x", while "Re: x" stays as it is.
QString prefixOnce(const QString &prefix, const QString &subject) {
  return subject.startsWith(prefix) ? subject : prefix + subject;
}

}  // namespace

QString ReplySubject(const QString &subject) {
  return prefixOnce(QStringLiteral("Re: "), subject);
}

QString ForwardSubject(const QString &subject) {
  return prefixOnce(QStringLiteral("Fwd: "), subject);
}

// "Ann", "ann", "Bob" gives "Ann,Bob,". Recipients() drops the empty item after the last comma.
QString ReplyRecipients(const QStringList &senders) {
  QString out;
  QStringList seen;
  for (const QString &sender : senders) {
    if (seen.contains(sender, Qt::CaseInsensitive)) continue;
    seen << sender;
    out += sender + u',';
  }
  return out;
}

QString BodyHtml(const QString &body) {
  // Matches the break as it looks after escaping, so "<br>" and "<BR />" become real breaks while
  // other tags stay visible text. A body that spells out "&lt;br&gt;" has its "&" escaped as well
  // and does not match.
  static const QRegularExpression lineBreak(QStringLiteral("&lt;br\\s*/?&gt;"),
                                            QRegularExpression::CaseInsensitiveOption);
  QString html = body.toHtmlEscaped();
  html.replace(lineBreak, QStringLiteral("<br>"));
  return html;
}

QString ReadingPaneHtml(const in::MailRecord &m) {
  const auto row = [](const char *colour, const char *label, const QString &value) {
    // All three values go in with one arg() call, so a "%1" inside a subject is not taken for a
    // placeholder.
    return QStringLiteral(
               "<tr><td width='70' align='right' bgcolor='%1'><font face='Verdana' size='2'>%2</font>"
               "</td><td bgcolor='%1'><b><font face='Verdana' size='2'>%3</font></b></td></tr>")
        .arg(QLatin1String(colour), QLatin1String(label), value.toHtmlEscaped());
  };
  return QStringLiteral(
             "<html><table border='0' cellpadding='0' cellspacing='0' width='100%'>"
             "<tr><td bgcolor='#DADADA'><table border='0' cellspacing='0' width='100%'>") +
         row("#DADADA", "From:", m.sender) + row("#E8E8E8", "Sent:", m.date) +
         row("#F4F4F4", "Subject:", m.subject) +
         QStringLiteral("</table></td></tr><tr><td valign='top'><font face='Verdana' size='2'>") +
         BodyHtml(m.body) + QStringLiteral("</font></td></tr></table></html>");
}

QString InboxCaption(int count) {
  return QStringLiteral("Inbox (%1)").arg(count);
}

QString ReadCaption(int count) {
  return QStringLiteral("&Read Messages (%1)..").arg(count);
}

QString LetGoText(int count) {
  return QStringLiteral(
             "the inbox keeps at most %1 mails and %2 characters of mail: the %3 oldest were let go")
      .arg(MailInbox::kMostMails)
      .arg(MailInbox::kMostText)
      .arg(count);
}

// "999" comes before "1000" because it is shorter; plain text order would put "1000" first.
bool KeyBefore(const QString &a, const QString &b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace mail

// Counts UTF-16 units, not the UTF-8 bytes a row stores, and includes the sort key.
qsizetype MailInbox::textOf(const in::MailRecord &m) {
  return m.sender.size() + m.date.size() + m.body.size() + m.subject.size() + m.sortKey.size();
}

// The lengths keep field borders apart: "ab", "c" and "a", "bc" both end in "abc", but start with
// 2, 1 and 1, 2. Either takes 2 * 4 + 3 = 11 bytes.
QByteArray MailInbox::pack(std::initializer_list<QStringView> fields) {
  QVarLengthArray<QByteArray, 4> bytes;
  qsizetype size = static_cast<qsizetype>(fields.size() * sizeof(quint32));
  for (QStringView f : fields) size += bytes.emplace_back(f.toUtf8()).size();
  // Made at its size: a row keeps these bytes as they are.
  QByteArray out(size, Qt::Uninitialized);
  char *lengths = out.data();
  char *at = lengths + fields.size() * sizeof(quint32);
  for (const QByteArray &b : bytes) {
    qToUnaligned(static_cast<quint32>(b.size()), lengths);
    lengths += sizeof(quint32);
    std::memcpy(at, b.constData(), static_cast<size_t>(b.size()));
    at += b.size();
  }
  return out;
}

// `index` must be 0 to 3, in the order listedOf() packs them. Field 2 starts at 16 plus the
// lengths of fields 0 and 1.
QString MailInbox::Row::field(int index) const {
  // The mail's bytes start after the four lengths.
  const char *lengths = m_fields.constData();
  qsizetype at = 4 * sizeof(quint32);
  for (int i = 0; i < index; ++i) at += qFromUnaligned<quint32>(lengths + sizeof(quint32) * i);
  const qsizetype size = qFromUnaligned<quint32>(lengths + sizeof(quint32) * index);
  return QString::fromUtf8(m_fields.constData() + at, size);
}

// Adds every new record first and trims afterwards, so age decides what stays and not the place in
// `records`; a new mail with an old date can go again at once.
int MailInbox::add(const QList<in::MailRecord> &records, QList<quint64> *letGo) {
  const quint64 before = m_lastId;
  for (const in::MailRecord &r : records) {
    QByteArray fields = listedOf(r);
    if (m_listed.contains(fields)) continue;
    Row row;
    row.id = ++m_lastId;
    // Copies of their own: a row sharing the listing's strings would keep
    // the pages they lie on, and with them most of the listing.
    row.m_sortKey = QString(r.sortKey.constData(), r.sortKey.size());
    row.m_text = textOf(r);
    row.m_fields = fields;
    m_rows.append(row);
    m_listed.insert(fields);
    m_byRef[refKeyOf(r.sender, r.date, r.subject)].append(m_lastId);
    m_ages.insert({row.m_sortKey, m_lastId});
    m_text += row.m_text;
  }
  QSet<quint64> going;
  // The rows themselves are removed later, so count() still includes those in `going`. With 5003
  // short mails the loop takes three and stops at 5000.
  while (!m_ages.empty() && (count() - going.size() > kMostMails || m_text > kMostText)) {
    const quint64 id = m_ages.begin()->id;
    m_ages.erase(m_ages.begin());
    // find() works here because no row has been removed yet.
    const Row &r = *find(id);
    m_text -= r.m_text;
    m_listed.remove(r.m_fields);
    const auto ref = m_byRef.find(refKeyOf(r));
    ref->removeOne(id);
    // Empty lists are not left behind: remove() calls takeFirst() on whatever list it finds.
    if (ref->isEmpty()) m_byRef.erase(ref);
    going.insert(id);
  }
  if (!going.isEmpty()) {
    // One pass over the rows, however many went; what a long listing took
    // beyond the bounds is given back.
    m_rows.removeIf([&](const Row &r) { return going.contains(r.id); });
    m_rows.squeeze();
    m_listed.squeeze();
    m_byRef.squeeze();
  }
  if (letGo) *letGo = going.values();
  int kept = 0;
  // New rows are at the end with ids above `before`. If 11, 12 and 13 were added after 10 and 11
  // was let go, this counts 2.
  for (auto it = m_rows.crbegin(); it != m_rows.crend() && it->id > before; ++it) ++kept;
  return kept;
}

// Each match takes its id out of m_byRef at once, so the same deletion given twice removes two
// equal-looking rows, the earlier first. Unknown mails are skipped; if nothing matches, `gone` is
// left untouched.
int MailInbox::remove(const QList<in::MailInboxPruned::Deleted> &deleted, QList<quint64> *gone) {
  QSet<quint64> going;
  for (const auto &d : deleted) {
    const auto it = m_byRef.find(refKeyOf(d.sender, d.date, d.subject));
    if (it == m_byRef.end()) continue;
    going.insert(it->takeFirst());
    if (it->isEmpty()) m_byRef.erase(it);
  }
  if (going.isEmpty()) return 0;
  // One pass over the rows, however many went.
  m_rows.removeIf([&](const Row &r) {
    // The test also does the bookkeeping, while the row's fields can still be read.
    if (!going.contains(r.id)) return false;
    m_listed.remove(r.m_fields);
    m_ages.erase({r.m_sortKey, r.id});
    m_text -= r.m_text;
    return true;
  });
  if (gone) *gone = going.values();
  return static_cast<int>(going.size());
}

// m_lastId is kept, so ids handed out before are not used again.
void MailInbox::clear() {
  m_rows.clear();
  m_listed.clear();
  m_byRef.clear();
  m_ages.clear();
  m_text = 0;
}

// A binary search, which needs the rows in rising id order. The pointer holds until the rows next
// change.
const MailInbox::Row *MailInbox::find(quint64 id) const {
  const auto it =
      std::lower_bound(m_rows.cbegin(), m_rows.cend(), id, [](const Row &r, quint64 v) { return r.id < v; });
  return it != m_rows.cend() && it->id == id ? &*it : nullptr;
}

out::MailRef MailInbox::refOf(const in::MailRecord &mail) {
  return {mail.sender, mail.date, mail.subject};
}
