#pragma once

#include "connection/inmessage.h"

#include <QStringList>
#include <optional>

// Server-to-client messages of private messages, locations, profiles and
// the direct-connection notices (type 2).
namespace in {

// 2/8: nick ":" text (the text keeps further ":").
struct PmText {
  static constexpr int kType = 2, kSubtype = 8;
  QString nick;
  QString text;
  static Parsed<PmText> parse(QByteArrayView payload);
};

// 2/9: "+" first means online: status ":" nick ":" rooms (joined by ";");
// otherwise status ":" nick.
struct UserLocation {
  static constexpr int kType = 2, kSubtype = 9;
  bool online = false;
  QString nick;
  QString roomsField;  // online only, as sent, up to what a box shows
  QStringList rooms;   // the non-empty names of roomsField
  QString boxTitle() const;
  QString boxText() const;
  static Parsed<UserLocation> parse(QByteArrayView payload);
};

// 2/10: the own profile as sent (its lines end with code 13).
using ProfileOwnText = WholeText<2, 10, wire::kMostProfile>;

// 2/11: nick ":" profile HTML (which keeps further ":").
struct ProfileContent {
  static constexpr int kType = 2, kSubtype = 11;
  QString nick;
  QString html;
  static Parsed<ProfileContent> parse(QByteArrayView payload);
};

// 2/17: nick ":" address number ":" link code ":" argument.
struct DirectNotice {
  static constexpr int kType = 2, kSubtype = 17;
  static constexpr const char *kOfferText = "** Would like to Directly Connect.. **";
  static constexpr const char *kCancelText = "** Canceled Direct Connection Request.. **";
  QString nick;
  QString code;                     // "1" to "5" mean something; compared exactly
  std::optional<QString> argument;  // the port, the reason, or "0"
  QString peerAddress;              // offers only: dotted address ":" port
  // The sender's dotted address as the server saw it, whatever the code;
  // empty when field 1 holds no IPv4 address.
  QString senderAddress;
  // Code "3": the line with the partner's reason; nullopt without one.
  std::optional<QString> errorText() const;
  static Parsed<DirectNotice> parse(QByteArrayView payload);
};

// 2/18: read and dropped.
using DirectNoticeUnused = NotRead<2, 18>;

// 2/19: nick ":" typing code.
struct PmTyping {
  static constexpr int kType = 2, kSubtype = 19;
  QString nick;
  QString code;
  // "Typing Status: (Typing..)" and its kin for "1" to "4"; empty otherwise.
  QString statusText() const;
  static Parsed<PmTyping> parse(QByteArrayView payload);
};

}  // namespace in
