/*
 * Reads the mail lists and the member search result, and derives a sortable key from a mail's date
 * text. The three parsers follow one pattern: split the payload into records, skip empties, read
 * the fields through a Reader, and stop at the first bad record with the earlier ones kept. The
 * inbox parser also runs MailSortKey on every record it reads, so an unreadable date stops the
 * list as a missing field does.
 */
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
  // On a 12-hour clock 12 counts as zero before PM adds its 12: 12 AM gives 0, 12 PM gives 12, 1
  // PM gives 13.
  qint64 h = *hour == 12 ? 0 : *hour;
  if (time[1] == "PM") h += 12;
  // "3/7/2004 - 1:05:09 PM" gives "20040307130509". The padding makes plain text order match time
  // order; the year is taken as it stands.
  return cp1252::toText(date[2]) + twoDigits(date[0]) + twoDigits(date[1]) +
         twoDigits(QByteArray::number(h)) + twoDigits(clock[1]) + twoDigits(clock[2]);
}

Parsed<MailInboxList> MailInboxList::parse(QByteArrayView payload) {
  MailInboxList m;
  bool cut = false;
  for (const QByteArray &record : wire::splitList(payload, wire::kSep2, &cut)) {
    if (blank(record)) continue;
    wire::Reader f(record, wire::kSep1, 4);
    MailRecord r;
    r.sender = f.text(0);
    r.date = f.text(1);
    r.body = f.text(2);
    r.subject = f.text(3);
    m.complete = !f.failure();
    if (f.failure()) return f.partial(m);
    // The key comes before the append, so every mail in the list has one.
    const auto key = MailSortKey(r.date);
    m.complete = key.has_value();
    if (!key) return Parsed<MailInboxList>::partial(m, Failure::notANumber(r.date));
    r.sortKey = *key;
    m.mails.append(r);
  }
  if (cut) return Parsed<MailInboxList>::partial(m, Failure::listCut());
  return Parsed<MailInboxList>::ok(m);
}

Parsed<MailInboxPruned> MailInboxPruned::parse(QByteArrayView payload) {
  MailInboxPruned m;
  bool cut = false;
  for (const QByteArray &record : wire::splitList(payload, wire::kSep2, &cut)) {
    if (blank(record)) continue;
    wire::Reader f(record, wire::kSep1, 3);
    Deleted d;
    d.sender = f.text(0);
    d.date = f.text(1);
    d.subject = f.text(2);
    if (f.failure()) return f.partial(m);
    m.mails.append(d);
  }
  if (cut) return Parsed<MailInboxPruned>::partial(m, Failure::listCut());
  return Parsed<MailInboxPruned>::ok(m);
}

Parsed<SearchResultList> SearchResultList::parse(QByteArrayView payload) {
  SearchResultList m;
  bool cut = false;
  for (const QByteArray &record : wire::splitList(payload, wire::kSep2, &cut)) {
    if (record.isEmpty()) continue;
    wire::Reader f(record, wire::kSep1, 8);
    QString v[8];
    for (int i = 0; i < 8; ++i) v[i] = f.text(i);
    if (f.failure()) return f.partial(m);
    // The values are matched to Member by position and are all QString: a changed order on either
    // side still compiles and mixes up the columns.
    m.members.append({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  if (cut) return Parsed<SearchResultList>::partial(m, Failure::listCut());
  return Parsed<SearchResultList>::ok(m);
}

}  // namespace in
