#include "connection/outrooms.h"

#include "connection/wirefields.h"
#include "foundation/cp1252.h"

namespace out {
namespace {

OutMessage msg(int subtype, QByteArray payload) {
  return {2, subtype, std::move(payload)};
}
QByteArray w(const QString &text) {
  return cp1252::toWire(text);
}

}  // namespace

OutMessage RoomGetList() {
  return msg(2, "Get");
}
OutMessage RoomInvite(const QString &nick, const QString &room) {
  return msg(3, w(nick) + ';' + w(room));
}
OutMessage RoomJoin(const QString &room) {
  return msg(4, w(room));
}
OutMessage RoomJoin(const QString &room, const QString &password) {
  return msg(4, w(room) + ':' + w(password));
}

OutMessage RoomCreate(const QString &name, const QString &password, const QString &topic) {
  return msg(5, w(name) + ':' + w(password) + ':' + w(wire::trimSpacesText(topic)));
}

OutMessage RoomLeave(const QString &room) {
  return msg(6, w(room));
}
OutMessage RoomSay(const QString &room, const QString &text) {
  return msg(7, w(room) + ':' + w(text));
}
OutMessage PmSend(const QString &nick, const QString &text) {
  return msg(8, w(nick) + ':' + w(text));
}
OutMessage UserLocate(const QString &nick) {
  return msg(9, w(nick));
}
OutMessage ProfileSave(const QString &profile) {
  return msg(10, w(profile));
}
OutMessage ProfileGet(const QString &nick) {
  return msg(11, w(nick));
}

OutMessage BuddySaveList(const QList<BuddyRef> &buddies) {
  QByteArray payload;
  for (const BuddyRef &b : buddies) payload += w(b.group) + '.' + w(b.nick) + ':';
  return msg(13, payload);
}

OutMessage BuddyAdd(const QString &nick) {
  return msg(14, w(nick));
}

OutMessage DirectSignal(const QString &nick, LinkCode code, const QString &argument) {
  return msg(15, w(nick) + ':' + QByteArray::number(static_cast<int>(code)) + ':' + w(argument));
}

OutMessage PmSendTyping(const QString &nick, TypingCode code) {
  return msg(16, w(nick) + ':' + QByteArray::number(static_cast<int>(code)));
}

}  // namespace out
