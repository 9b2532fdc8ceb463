#include "connection/inrooms.h"

#include "connection/numcodec.h"

#include <algorithm>
#include <limits>

namespace in {

Parsed<RoomListing> RoomListing::parse(QByteArrayView payload) {
  RoomListing m;
  bool cut = false;
  qsizetype text = 0;
  for (const QByteArray &record : wire::splitList(payload, wire::kSep2, &cut)) {
    if (record.isEmpty()) continue;
    text += record.size();
    if (text > wire::kMostListText)
      return Parsed<RoomListing>::partial(m, Failure::listTextCut(m.entries.size()));
    const wire::Fields f(record, wire::kSep1, 5);
    auto t = [&](int i) { return cp1252::toText(f.raw(i)); };
    m.entries.append({t(0), t(1), t(2), t(3), t(4)});
  }
  if (cut) return Parsed<RoomListing>::partial(m, Failure::listCut());
  return Parsed<RoomListing>::ok(m);
}

Parsed<RoomInvitation> RoomInvitation::parse(QByteArrayView payload) {
  wire::Reader r(payload, ';', 3);
  RoomInvitation m{r.name(0), r.name(1), r.text(2, wire::kMostShort)};
  return r.result(m);
}

// Read at every join and leave for each name of the room: one look at the
// first two characters.
int RoomUsers::levelOf(const QString &name) {
  if (!name.startsWith(u'@')) return 1;
  switch (name.size() > 1 ? name[1].unicode() : 0) {
    case 0x00b3:
      return 5;
    case 0x00b2:
      return 4;
    case 0x00b9:
      return 3;
    default:
      return 2;
  }
}

Parsed<RoomUsers> RoomUsers::parse(QByteArrayView payload) {
  if (!payload.contains(';') || !payload.contains(':')) return Parsed<RoomUsers>::ignored();
  // The room, then the names up to the next ":" if any: the list comes at
  // every join and leave, so no field is copied on the way.
  const qsizetype roomEnd = payload.indexOf(':');
  if (roomEnd > wire::kMostName) return Parsed<RoomUsers>::fail(Failure::nameTooLong(roomEnd));
  const qsizetype listEnd = payload.indexOf(':', roomEnd + 1);
  const QByteArrayView list =
      payload.sliced(roomEnd + 1, (listEnd < 0 ? payload.size() : listEnd) - roomEnd - 1);
  RoomUsers m;
  m.room = cp1252::toText(payload.first(roomEnd));
  // One allocation for the names: grown step by step, a list of thousands
  // is copied again and again.
  m.names.reserve(std::min<qsizetype>(list.count(';') + 1, wire::kMaxListRecords));
  bool cut = false;
  wire::forEachListRecord(list, ';', &cut, [&m](QByteArrayView name) {
    if (!name.isEmpty()) m.names.append(cp1252::toText(name));
  });
  if (cut) return Parsed<RoomUsers>::partial(m, Failure::listCut());
  return Parsed<RoomUsers>::ok(m);
}

Parsed<RoomText> RoomText::parse(QByteArrayView payload) {
  wire::Reader r(payload, ':', 3);
  RoomText m{r.name(0), r.name(1), r.text(2, wire::kMostLine)};
  return r.result(m);
}

Parsed<SessionOwnAddress> SessionOwnAddress::parse(QByteArrayView payload) {
  const auto number = IpToNumber(payload);
  if (!number) return Parsed<SessionOwnAddress>::fail(Failure::fromCodec(number.error));
  return Parsed<SessionOwnAddress>::ok(
      {cp1252::toText(payload), QString::number(static_cast<qulonglong>(number.value))});
}

Parsed<FloodLimitUpdate> FloodLimitUpdate::parse(QByteArrayView payload) {
  const auto n = wire::toWholeNearest(payload);
  if (!n) return Parsed<FloodLimitUpdate>::fail(Failure::notANumber(cp1252::toText(payload)));
  if (*n < 1 || *n > std::numeric_limits<qint16>::max())
    return Parsed<FloodLimitUpdate>::fail(Failure::outOfRange(cp1252::toText(payload)));
  return Parsed<FloodLimitUpdate>::ok({static_cast<int>(*n)});
}

}  // namespace in
