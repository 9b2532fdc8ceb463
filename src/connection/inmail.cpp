#include "connection/inmail.h"

namespace in {
namespace {

bool blank(const QByteArray &record) {
  return wire::trimSpaces(record).isEmpty();
}

// At least two digits when the part is a number; other text as it is.
QString twoDigits(const QByteArray &part) {
  const auto n = wire::toWholeNearest(part);
  if (!n) return cp1252::toText(part);
  return QStringLiteral("%1").arg(*n, 2, 10, QLatin1Char('0'));
}

}  // namespace

std::optional<QString> MailSortKey(const QString &dateText) {
  const QByteArray text = cp1252::toWire(dateText);
  const auto halves = wire::split(text, " - ", 2);
  if (halves.size() < 2) return std::nullopt;
  const auto date = wire::split(halves[0], '/', 3);
  const auto time = wire::split(halves[1], ' ', 2);
  if (date.size() < 3 || time.size() < 2) return std::nullopt;
  const auto clock = wire::split(time[0], ':', 3);
  if (clock.size() < 3) return std::nullopt;
  const auto hour = wire::toWholeNearest(clock[0]);
  if (!hour) return std::nullopt;
  qint64 h = *hour == 12 ? 0 : *hour;
  if (time[1] == "PM") h += 12;
  return cp1252::toText(date[2]) + twoDigits(date[0]) + twoDigits(date[1]) +
         twoDigits(QByteArray::number(h)) + twoDigits(clock[1]) + twoDigits(clock[2]);
}

Parsed<MailInboxList> MailInboxList::parse(QByteArrayView payload) {
  MailInboxList m;
  for (const QByteArray &record : wire::split(payload, wire::kSep2)) {
    if (blank(record)) continue;
    const wire::Fields f(record, wire::kSep1, 4);
    std::optional<Failure> failure;
    MailRecord r;
    r.sender = f.text(0, failure).value_or(QString());
    r.date = f.text(1, failure).value_or(QString());
    r.body = f.text(2, failure).value_or(QString());
    r.subject = f.text(3, failure).value_or(QString());
    if (failure) return Parsed<MailInboxList>::partial(m, *failure);
    const auto key = MailSortKey(r.date);
    if (!key) return Parsed<MailInboxList>::partial(m, Failure::notANumber(r.date));
    r.sortKey = *key;
    m.mails.append(r);
  }
  return Parsed<MailInboxList>::ok(m);
}

Parsed<MailInboxPruned> MailInboxPruned::parse(QByteArrayView payload) {
  MailInboxPruned m;
  for (const QByteArray &record : wire::split(payload, wire::kSep2)) {
    if (blank(record)) continue;
    const wire::Fields f(record, wire::kSep1, 3);
    std::optional<Failure> failure;
    Deleted d;
    d.sender = f.text(0, failure).value_or(QString());
    d.date = f.text(1, failure).value_or(QString());
    d.subject = f.text(2, failure).value_or(QString());
    if (failure) return Parsed<MailInboxPruned>::partial(m, *failure);
    m.mails.append(d);
  }
  return Parsed<MailInboxPruned>::ok(m);
}

Parsed<SearchResultList> SearchResultList::parse(QByteArrayView payload) {
  SearchResultList m;
  for (const QByteArray &record : wire::split(payload, wire::kSep2)) {
    if (record.isEmpty()) continue;
    const wire::Fields f(record, wire::kSep1, 8);
    std::optional<Failure> failure;
    QString v[8];
    for (int i = 0; i < 8; ++i) v[i] = f.text(i, failure).value_or(QString());
    if (failure) return Parsed<SearchResultList>::partial(m, *failure);
    m.members.append({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  return Parsed<SearchResultList>::ok(m);
}

}  // namespace in
