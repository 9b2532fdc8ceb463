/*
 * Serves stored mail and the member search: install hands the router four handlers for signed-on
 * members, and they answer through the calling client. Mail lives in the accounts reached through
 * the hub, so post appends to the recipients' lists, while inbox and remove work on the caller's
 * own. A change to a list is saved before it is confirmed. Text from one member passes through
 * cleanField on its way to another, in letters and in search results.
 */
#include "mailservice.h"

#include "foundation/clock.h"

#include <QLocale>

#include <algorithm>

void MailService::install(Router &router) {
  using A = Router::Access;
  using namespace msg::in;
  router.add(MailGetInbox, A::SignedOn, [this](StandinClient &c, const QString &) { inbox(c); });
  router.add(MailPost, A::SignedOn, [this](StandinClient &c, const QString &p) { post(c, p); });
  router.add(MailDelete, A::SignedOn, [this](StandinClient &c, const QString &p) { remove(c, p); });
  router.add(SearchMembers, A::SignedOn, [this](StandinClient &c, const QString &p) { search(c, p); });
}

QString MailService::cleanField(const QString &text, int limit) {
  QString out;
  for (const QChar ch : text)
    if (ch.unicode() >= 0x20) out += ch;
  // Cut after the filtering, so dropped control characters don't count towards the limit.
  return out.left(limit);
}

void MailService::inbox(StandinClient &c) {
  const Account *account = m_hub.accounts().find(c.nick);
  if (!account) return;
  QString payload;
  // The wire order puts the body before the subject, while post fills a MailItem with the subject
  // first.
  for (const MailItem &m : account->mail)
    payload += QStringList{m.from, m.date, m.body, m.subject}.join(msg::kField) + msg::kRecord;
  c.send(msg::out::MailInboxList, payload);
}

// Works in two passes: the first checks each record (recipient, body, subject) and gathers
// letters, the second delivers them.
void MailService::post(StandinClient &c, const QString &payload) {
  struct Letter {
    Account *to;
    QString body, subject;
  };
  QStringList records;
  for (const QString &record : msg::split(payload, msg::kRecord))
    if (!record.trimmed().isEmpty()) records << record;
  // Counted before duplicates are merged: 21 records that all name one member are refused too.
  if (records.size() > kMaxRecipients) {
    c.send(msg::out::MailComposeFailed, QStringLiteral("A message goes to at most %1 members.").arg(kMaxRecipients));
    return;
  }
  QList<Letter> letters;
  for (const QString &record : std::as_const(records)) {
    const QList<QString> f = msg::split(record, msg::kField, 3);
    Account *to = m_hub.accounts().find(f.value(0).trimmed());
    if (!to) {
      c.send(msg::out::MailComposeFailed,
             QStringLiteral("There is no member called %1.").arg(cleanField(f.value(0), 40)));
      return;
    }
    // One character above the limit is kept so that an overlong text shows: a body of 12000
    // characters is cut to 10001, which the check below refuses instead of delivering it
    // shortened.
    const QString body = cleanField(f.value(1), kMaxBody + 1);
    const QString subject = cleanField(f.value(2), kMaxSubject + 1);
    if (body.size() > kMaxBody || subject.size() > kMaxSubject) {
      c.send(msg::out::MailComposeFailed,
             QStringLiteral("A message has at most %1 characters and its subject %2.")
                 .arg(kMaxBody)
                 .arg(kMaxSubject));
      return;
    }
    // One copy per member, however often the list names them.
    bool listed = false;
    // Accounts are compared, not the typed names. The first record for a member wins, and the text
    // of a later one is dropped.
    for (const Letter &l : letters) listed = listed || l.to == to;
    if (listed) continue;
    if (letters.size() >= kMaxRecipients) {
      c.send(msg::out::MailComposeFailed,
             QStringLiteral("A message goes to at most %1 members.").arg(kMaxRecipients));
      return;
    }
    if (to->mail.size() >= kMaxInbox) {
      c.send(msg::out::MailComposeFailed, QStringLiteral("The mailbox of %1 is full.").arg(to->nick));
      return;
    }
    // Counts what the mailbox holds now, so the sender may write again once the recipient deletes
    // some.
    const auto fromSender = std::count_if(to->mail.cbegin(), to->mail.cend(), [&c](const MailItem &m) {
      return m.from.compare(c.nick, Qt::CaseInsensitive) == 0;
    });
    if (fromSender >= kMaxFromOneMember) {
      c.send(msg::out::MailComposeFailed,
             QStringLiteral("The mailbox of %1 already holds %2 messages from you.")
                 .arg(to->nick)
                 .arg(fromSender));
      return;
    }
    letters.append({to, body, subject});
  }
  if (letters.isEmpty()) {
    c.send(msg::out::MailComposeFailed, QStringLiteral("The message has no recipient."));
    return;
  }
  // All or nothing: a bad recipient above sent nothing to the good ones.
  const QString date = QLocale::c().toString(Clock::now(), QStringLiteral("M/d/yyyy - h:mm:ss AP"));
  for (const Letter &l : letters) l.to->mail.append({c.nick, date, l.subject, l.body});
  m_hub.saveAccounts();
  c.send(msg::out::MailSent, QStringLiteral("OK"));
  // Members are told only after the save, and those not online find the mail with their next inbox
  // request.
  for (const Letter &l : letters)
    if (StandinClient *online = m_hub.online(l.to->nick))
      online->send(msg::out::MailArrived, QStringLiteral("1"));
}

// Each record names a mail by sender, date and subject, compared exactly. The reply lists only the
// records that were found, and is sent even when there are none.
void MailService::remove(StandinClient &c, const QString &payload) {
  Account *account = m_hub.accounts().find(c.nick);
  if (!account) return;
  QString pruned;
  for (const QString &record : msg::split(payload, msg::kRecord)) {
    if (record.trimmed().isEmpty()) continue;
    const QList<QString> f = msg::split(record, msg::kField, 3);
    if (f.size() < 3) continue;
    for (qsizetype i = 0; i < account->mail.size(); ++i) {
      const MailItem &m = account->mail[i];
      if (m.from == f[0] && m.date == f[1] && m.subject == f[2]) {
        account->mail.removeAt(i);
        pruned += record + msg::kRecord;
        // One record removes one mail, so of two identical ones the second stays. Leaving here
        // also matters because m refers into the list that has just changed.
        break;
      }
    }
  }
  if (!pruned.isEmpty()) m_hub.saveAccounts();
  c.send(msg::out::MailInboxPruned, pruned);
}

void MailService::search(StandinClient &c, const QString &payload) {
  const QList<QString> f = msg::split(payload, msg::kField, 2);
  const QString field = f.value(0);
  const QString text = f.value(1).trimmed();
  // An address is private: it is found only by whoever already knows it.
  const bool byEmail = field == QLatin1String("Email");
  QString results;
  int count = 0;
  for (const auto &a : m_hub.accounts().all()) {
    // An empty text matches everyone except under Email. Gender is compared whole, since a search
    // for "male" would otherwise find "female" too. An unknown field name falls through to the
    // nick.
    bool match = false;
    if (byEmail)
      match = !text.isEmpty() && a->email.compare(text, Qt::CaseInsensitive) == 0;
    else if (field == QLatin1String("Homepage"))
      match = a->homepage.contains(text, Qt::CaseInsensitive);
    else if (field == QLatin1String("Location"))
      match = a->location.contains(text, Qt::CaseInsensitive);
    else if (field == QLatin1String("Gender"))
      match = text.isEmpty() || a->gender.compare(text, Qt::CaseInsensitive) == 0;
    else if (field == QLatin1String("Referral"))
      match = a->referral.contains(text, Qt::CaseInsensitive) ||
              a->referralType.contains(text, Qt::CaseInsensitive);
    else if (field == QLatin1String("Line Speed!"))
      match = a->lineSpeed.contains(text, Qt::CaseInsensitive);
    else
      match = a->nick.contains(text, Qt::CaseInsensitive);
    if (!match) continue;
    // The email column stays in place but blank unless the search was by email, where the searcher
    // has already given the whole address.
    QStringList fields{a->nick,         byEmail ? a->email : QString(),
                       a->homepage,     a->location,
                       a->lineSpeed,    a->gender,
                       a->referralType, a->referral};
    // Cleaned after matching, so the search sees the stored text and only the reply is shortened.
    for (QString &field : fields) field = cleanField(field, kMaxResultField);
    results += fields.join(msg::kField) + msg::kRecord;
    if (++count >= kMaxResults) break;
  }
  c.send(msg::out::SearchResultList, results);
}
