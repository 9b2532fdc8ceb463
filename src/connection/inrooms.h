#pragma once

#include "connection/inmessage.h"

#include <QList>
#include <QStringList>

// Server-to-client messages of the rooms (type 2, the room family).
namespace in {

using ConsoleReply = WholeText<2, 1, wire::kMostReply>;

// 2/2: records on code 2 (empty ones skipped), five fields on code 1.
struct RoomListing {
  static constexpr int kType = 2, kSubtype = 2;
  struct Entry {
    QString userCount;
    QString name;
    QString protectedFlag;  // "True": a password is needed
    QString topic;
    QString memberCreated;  // "True": created by a member
  };
  QList<Entry> entries;
  static Parsed<RoomListing> parse(QByteArrayView payload);
};

// 2/3: room ";" inviter ";" protected flag (which may be empty).
struct RoomInvitation {
  static constexpr int kType = 2, kSubtype = 3;
  QString room;
  QString inviter;
  QString protectedFlag;  // compared as exact text
  static Parsed<RoomInvitation> parse(QByteArrayView payload);
};

using RoomJoined = WholeName<2, 4>;  // the room name

// 2/5: room ":" names joined by ";". Ignored unless it holds both ":" and
// ";"; empty names are skipped.
struct RoomUsers {
  static constexpr int kType = 2, kSubtype = 5;
  QString room;
  QStringList names;  // with their rank marks
  // 5 for "@³", 4 "@²", 3 "@¹", 2 "@", 1 without a mark.
  static int levelOf(const QString &name);
  static Parsed<RoomUsers> parse(QByteArrayView payload);
};

// 2/7: room ":" nick ":" text (the text keeps further ":").
struct RoomText {
  static constexpr int kType = 2, kSubtype = 7;
  static constexpr const char *kServerNick = "**ChanHost";
  QString room;
  QString nick;
  QString text;
  bool fromServer() const { return nick == QLatin1String(kServerNick); }
  static Parsed<RoomText> parse(QByteArrayView payload);
};

// 2/14: the member's address as the server sees it, and as a number.
struct SessionOwnAddress {
  static constexpr int kType = 2, kSubtype = 14;
  QString dotted;
  QString localAddress;  // the number in decimal, e.g. "3232235777"
  static Parsed<SessionOwnAddress> parse(QByteArrayView payload);
};

// 2/16: a whole number 1 to 32767 (a fraction rounds, a tie to the even one).
struct FloodLimitUpdate {
  static constexpr int kType = 2, kSubtype = 16;
  int limit = 0;
  static Parsed<FloodLimitUpdate> parse(QByteArrayView payload);
};

using RoomRemoved = WholeName<2, 20>;  // the room name

}  // namespace in
