/*
 * Turns the payloads of the buddy list and the away state into plain structs, handed back in a
 * Parsed result. List messages are split on ":" and read record by record into m. When a record
 * fails or the list is cut, the entries already gathered go out as a partial result. The parsers
 * share no state, so they can run in any order.
 */
#include "connection/inbuddies.h"

namespace in {

Parsed<BuddyRoster> BuddyRoster::parse(QByteArrayView payload) {
  BuddyRoster m;
  if (!payload.contains(':')) return Parsed<BuddyRoster>::ok(m);
  bool cut = false;
  for (const QByteArray &item : wire::splitList(payload, ':', &cut)) {
    if (item.isEmpty()) continue;
    const auto parts = wire::split(item, '.', 2);
    // "Work.Tom" gives group Work and nick Tom; "Tom" alone gives group Buddies and nick Tom.
    Entry e = parts.size() < 2 ? Entry{QString::fromLatin1(kDefaultGroup), cp1252::toText(parts[0])}
                               : Entry{cp1252::toText(parts[0]), cp1252::toText(parts[1])};
    // A node needs a key: entries with an empty group or nick are dropped.
    if (e.group.isEmpty() || e.nick.isEmpty()) continue;
    m.entries.append(e);
  }
  if (cut) return Parsed<BuddyRoster>::partial(m, Failure::listCut());
  return Parsed<BuddyRoster>::ok(m);
}

QString BuddyStatusChanged::wrapAwayText(const QString &t) {
  constexpr int kLine = 20;
  if (t.size() < kLine) return t;
  const QString second = t.size() >= 35 ? t.mid(kLine, kLine) : t.mid(kLine);
  return t.left(kLine) + QStringLiteral("\r\n  ") + second;
}

Parsed<BuddyStatusChanged> BuddyStatusChanged::parse(QByteArrayView payload) {
  BuddyStatusChanged m;
  QList<QByteArray> records;
  bool cut = false;
  if (payload.contains(':')) {
    // The separator decides, not the number of records: "r1:" holds one record and is still quiet.
    m.quiet = true;
    for (const QByteArray &r : wire::splitList(payload, ':', &cut)) {
      if (!r.isEmpty()) records.append(r);
    }
  } else {
    records.append(payload.toByteArray());
  }
  for (const QByteArray &r : records) {
    wire::Reader f(r, ';', 7);
    QString v[7];
    for (int i = 0; i < 7; ++i) v[i] = f.text(i);
    if (f.failure()) return f.partial(m);
    // Appended after the failure check, so a record that ran short never reaches the list.
    m.records.append({v[0], v[1], v[2], v[3], v[4], v[5], wrapAwayText(v[6])});
  }
  if (cut) return Parsed<BuddyStatusChanged>::partial(m, Failure::listCut());
  return Parsed<BuddyStatusChanged>::ok(m);
}

Parsed<AwayChanged> AwayChanged::parse(QByteArrayView payload) {
  wire::Reader f(payload, ';', 2);
  const QString state = f.text(0);
  AwayChanged m;
  if (state == u"True") {
    m.state = State::Away;
    // Read in this branch only, so "False" needs no second field.
    m.awayText = f.text(1, wire::kMostShort);
  } else if (state == u"False") {
    m.state = State::Back;
  }
  return f.result(m);
}

}  // namespace in
