/*
 * Reads private messages, user locations, profiles, direct-connection notices and typing codes,
 * and builds the texts shown for some of them. Messages made of a nick and one text share
 * nickAndText; the other two have parsers of their own because which fields they need depends on a
 * status or code. The text builders work on the parsed members alone, so they are called after
 * parse().
 */
#include "connection/inprivate.h"

#include "connection/numcodec.h"

namespace in {
namespace {

// A nick ":" a text of at most `most` characters.
template <typename T>
Parsed<T> nickAndText(QByteArrayView payload, QString T::*nick, QString T::*text, qsizetype most) {
  // The split stops after the nick: "Ann:at 5:30" gives nick Ann and text "at 5:30". The member
  // pointers tell which two fields of T to fill.
  wire::Reader r(payload, ':', 2);
  T m;
  m.*nick = r.name(0);
  m.*text = r.text(1, most);
  return r.result(m);
}

}  // namespace

Parsed<PmText> PmText::parse(QByteArrayView payload) {
  return nickAndText<PmText>(payload, &PmText::nick, &PmText::text, wire::kMostLine);
}

Parsed<UserLocation> UserLocation::parse(QByteArrayView payload) {
  wire::Reader f(payload, ':');
  UserLocation m;
  m.online = payload.startsWith('+');
  m.nick = f.name(1);
  // The rooms field is asked for only when online; an offline message ends after the nick and must
  // not fail for lacking it.
  const QByteArray field = m.online ? f.raw(2) : QByteArray();
  if (f.failure()) return f.result(m);
  // The box shows a short text at most: a field of many rooms is not
  // converted whole for it, nor copied a room at a time.
  std::optional<Failure> longer;
  // The shortening noted in longer is not reported as a failure. The rooms list below is still
  // built from the full field, so it can hold names that roomsField no longer does.
  m.roomsField = wire::boundedText(field, wire::kMostShort, &longer);
  bool cut = false;
  wire::forEachListRecord(field, ';', &cut, [&m](QByteArrayView room) {
    if (!room.isEmpty()) m.rooms.append(cp1252::toText(room));
  });
  if (cut) return Parsed<UserLocation>::partial(m, Failure::listCut());
  return Parsed<UserLocation>::ok(m);
}

QString UserLocation::boxTitle() const {
  return QStringLiteral("User: ") + nick;
}

QString UserLocation::boxText() const {
  const QString start = QStringLiteral("User ") + nick;
  if (!online) return start + QStringLiteral(" is Offline");
  if (roomsField.isEmpty()) return start + QStringLiteral(" is Online but not in a channel");
  QString list;
  if (roomsField.contains(u';')) {
    // A box shows no more than a short text: the rooms past it are left out.
    for (const QString &room : rooms) {
      // Tested before adding, so the list may run over by one room; the final left() trims heading
      // and list together to the limit.
      if (list.size() > wire::kMostShort) break;
      list += QStringLiteral(" - ") + room + QStringLiteral("\r\n");
    }
  } else {
    list = QStringLiteral(" - ") + roomsField;
  }
  return (start + QStringLiteral(" is Online in channel(s): \r\n") + list).left(wire::kMostShort);
}

Parsed<ProfileContent> ProfileContent::parse(QByteArrayView payload) {
  return nickAndText<ProfileContent>(payload, &ProfileContent::nick, &ProfileContent::html, wire::kMostProfile);
}

Parsed<DirectNotice> DirectNotice::parse(QByteArrayView payload) {
  wire::Reader f(payload, ':', 4);
  DirectNotice m;
  m.nick = f.name(0);
  m.code = f.text(2, wire::kMostShort);
  if (f.failure()) return f.result(m);
  if (f.has(3)) m.argument = f.text(3, wire::kMostShort);
  // A best effort for every code: a field that is no number, or lies outside the 32 bits of an
  // IPv4 address, leaves senderAddress empty without failing the message.
  if (const auto number = wire::toNumber(f.raw(1)); number && *number >= 0 && *number <= 4294967295.0) {
    if (const auto ip = NumberToIp(*number)) m.senderAddress = cp1252::toText(ip.value);
  }
  // An offer cannot be used without an address and a port, so the same number is now judged
  // strictly and any problem refuses the message.
  if (m.code == u"1") {
    if (!m.argument) return Parsed<DirectNotice>::fail(Failure::missingField(3));
    const auto number = wire::toNumber(f.raw(1));
    if (!number) return Parsed<DirectNotice>::fail(Failure::notANumber(cp1252::toText(f.raw(1))));
    // A number without an IPv4 address is refused rather than wrapped.
    if (*number < 0 || *number > 4294967295.0)
      return Parsed<DirectNotice>::fail(Failure::outOfRange(cp1252::toText(f.raw(1))));
    const auto ip = NumberToIp(*number);
    if (!ip) return Parsed<DirectNotice>::fail(Failure::fromCodec(ip.error));
    m.peerAddress = cp1252::toText(ip.value) + u':' + *m.argument;
  }
  return Parsed<DirectNotice>::ok(m);
}

std::optional<QString> DirectNotice::errorText() const {
  // The code is not looked at here: the caller has to make sure it is "3", as other codes can
  // carry an argument too.
  if (!argument) return std::nullopt;
  return QStringLiteral("** Error: Your Buddy Could NOT Connect Because: (") + *argument +
         QStringLiteral(") **");
}

Parsed<PmTyping> PmTyping::parse(QByteArrayView payload) {
  return nickAndText<PmTyping>(payload, &PmTyping::nick, &PmTyping::code, wire::kMostShort);
}

QString PmTyping::statusText() const {
  if (code == u"1") return QStringLiteral("Typing Status: (Typing..)");
  if (code == u"2") return QStringLiteral("Typing Status: (BackSpacing..)");
  if (code == u"3") return QStringLiteral("Typing Status: (Nothing..)");
  if (code == u"4") return QStringLiteral("Typing Status: (Entered Text..)");
  // An unknown code is no parse failure; it simply yields an empty text.
  return QString();
}

}  // namespace in
