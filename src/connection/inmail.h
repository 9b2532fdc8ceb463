#pragma once

#include "connection/inmessage.h"

#include <QList>
#include <optional>

// Server-to-client messages of the service mail and the member search.
namespace in {

// year, month, day, hour (24-hour), minute, second from a date text such as
// "3/7/2004 - 1:05:09 PM"; nullopt when a part is missing or the hour is
// not a number.
std::optional<QString> MailSortKey(const QString &date);

struct MailRecord {
  QString sender;
  QString date;  // exactly as the server sent it
  QString body;  // HTML
  QString subject;
  QString sortKey;
};

// 1/11: records on code 2 (blank ones skipped), fields on code 1 (at most
// 4). A bad record fails the message; the records before it are given.
struct MailInboxList {
  static constexpr int kType = 1, kSubtype = 11;
  QList<MailRecord> mails;
  bool complete = true;  // false: a bad record stopped the list, nothing after it counts
  static Parsed<MailInboxList> parse(QByteArrayView payload);
};

using MailSent = NotRead<1, 12>;
using MailArrived = NotRead<1, 14>;

// 1/15: the deleted mails, records on code 2 (blank ones skipped), fields
// sender, date, subject on code 1.
struct MailInboxPruned {
  static constexpr int kType = 1, kSubtype = 15;
  struct Deleted {
    QString sender;
    QString date;
    QString subject;
  };
  QList<Deleted> mails;
  static Parsed<MailInboxPruned> parse(QByteArrayView payload);
};

// 1/16: the payload is the box text.
using MailComposeFailed = WholeText<1, 16, wire::kMostShort>;

// 6/1: records on code 2 (empty ones skipped, not trimmed), eight fields on
// code 1 each.
struct SearchResultList {
  static constexpr int kType = 6, kSubtype = 1;
  struct Member {
    QString userName, email, website, location, lineSpeed, gender, referralType, referral;
  };
  QList<Member> members;
  // false: a record ran short; its row is the last, with the fields it has,
  // and the done text is not shown again
  bool complete = true;
  static Parsed<SearchResultList> parse(QByteArrayView payload);
};

}  // namespace in
