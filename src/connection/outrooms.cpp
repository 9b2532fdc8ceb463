/*
 * Builds the payloads of the type 2 messages as plain field lists. Texts are converted by w() and
 * joined mostly by a colon; the room invitation uses a semicolon, and the buddy list puts a dot
 * inside each record. Enum codes are written as decimal digits, so their numeric values are part
 * of the wire format.
 */
#include "connection/outrooms.h"

#include "connection/wirefields.h"
#include "foundation/cp1252.h"

namespace out {

OutMessage RoomGetList() {
  return msg(2, 2, "Get");
}
OutMessage RoomInvite(const QString &nick, const QString &room) {
  return msg(2, 3, w(nick) + ';' + w(room));
}
OutMessage RoomJoin(const QString &room) {
  return msg(2, 4, w(room));
}
// Shares its subtype with the overload without a password; the colon, sent even before an empty
// password, is what tells them apart.
OutMessage RoomJoin(const QString &room, const QString &password) {
  return msg(2, 4, w(room) + ':' + w(password));
}

// Name and password are sent as given, and an empty password still keeps its place between the two
// colons.
OutMessage RoomCreate(const QString &name, const QString &password, const QString &topic) {
  return msg(2, 5, w(name) + ':' + w(password) + ':' + w(wire::trimSpacesText(topic)));
}

OutMessage RoomLeave(const QString &room) {
  return msg(2, 6, w(room));
}
OutMessage RoomSay(const QString &room, const QString &text) {
  return msg(2, 7, w(room) + ':' + w(text));
}
OutMessage PmSend(const QString &nick, const QString &text) {
  return msg(2, 8, w(nick) + ':' + w(text));
}
OutMessage UserLocate(const QString &nick) {
  return msg(2, 9, w(nick));
}
OutMessage ProfileSave(const QString &profile) {
  return msg(2, 10, w(profile));
}
OutMessage ProfileGet(const QString &nick) {
  return msg(2, 11, w(nick));
}

// The colon ends each record rather than separating them, so the last one has it too: "ann" and
// "bob" in the group "Friends" give "Friends.ann:Friends.bob:".
OutMessage BuddySaveList(const QList<BuddyRef> &buddies) {
  QByteArray payload;
  for (const BuddyRef &b : buddies) payload += w(b.group) + '.' + w(b.nick) + ':';
  return msg(2, 13, payload);
}

OutMessage BuddyAdd(const QString &nick) {
  return msg(2, 14, w(nick));
}

// An offer to "ann" with port 5000 becomes "ann:1:5000". The default argument keeps the third
// field filled for codes that have nothing to say, as in "ann:2:0" for a cancel.
OutMessage DirectSignal(const QString &nick, LinkCode code, const QString &argument) {
  return msg(2, 15, w(nick) + ':' + QByteArray::number(static_cast<int>(code)) + ':' + w(argument));
}

// Has two fields only: backspacing in a talk with "ann" is "ann:2".
OutMessage PmSendTyping(const QString &nick, TypingCode code) {
  return msg(2, 16, w(nick) + ':' + QByteArray::number(static_cast<int>(code)));
}

}  // namespace out
