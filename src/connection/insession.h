#pragma once

#include "connection/inmessage.h"

#include <array>
#include <optional>

// Server-to-client messages of the session, the account, registration and
// notices (types 1, 3 and 4).
namespace in {

using SessionNickConfirmed = NotRead<1, 1>;
using SessionMotd = WholeText<1, 2, wire::kMostPage>;          // HTML
using SessionOnlineCount = WholeText<1, 3, wire::kMostShort>;  // members online, as text
using SessionLoginPrompt = NotRead<1, 4>;
using SessionAdBanner = WholeText<1, 5, wire::kMostPage>;  // advertisement HTML

// 1/6: seven truth values split on ";" (further fields ignored). A bad or
// missing field fails the message; the rights before it are kept.
struct SessionSignedOn {
  static constexpr int kType = 1, kSubtype = 6;
  static constexpr int kRights = 7;
  std::array<bool, kRights> rights{};
  int count = 0;  // rights read; kRights unless the message failed
  bool canHideAds() const { return rights[1]; }
  bool canChanBan() const { return rights[3]; }
  bool canBan() const { return rights[4]; }
  bool canSuspend() const { return rights[5]; }
  static Parsed<SessionSignedOn> parse(QByteArrayView payload);
};

using SessionNotice = WholeText<1, 7, wire::kMostPage>;  // HTML

// 1/8: client text ";" version ";" link (the link keeps further ";"). Fewer
// than two fields is refused; without a link only the notice cannot be
// filled, so the handler decides.
struct SessionNewerClient {
  static constexpr int kType = 1, kSubtype = 8;
  QString client;
  QString version;
  std::optional<QString> link;
  static Parsed<SessionNewerClient> parse(QByteArrayView payload);
};

using AccountStoredPassword = WholeName<1, 9>;  // never logged
using SessionPing = NotRead<1, 10>;
using AccountScore = WholeText<1, 13, wire::kMostShort>;

// 1/17: e-mail, real name, website on code 1 (the website keeps further
// code 1). With fewer fields the ones present are given with the failure.
struct AccountDetails {
  static constexpr int kType = 1, kSubtype = 17;
  QString email;
  QString realName;
  QString website;
  static Parsed<AccountDetails> parse(QByteArrayView payload);
};

using AccountDetailsSaved = WholeText<1, 18, wire::kMostShort>;

// 3/1: nick ";" message; the message keeps any further ";".
struct RegisterNickUnknown {
  static constexpr int kType = 3, kSubtype = 1;
  QString nick;
  QString message;
  static Parsed<RegisterNickUnknown> parse(QByteArrayView payload);
};

using RegisterFailed = WholeText<3, 2, wire::kMostShort>;

// 3/3: nick ";" password ":" message. Without ":" it is refused; without
// ";" before the ":" the message comes without credentials, and a failure.
struct RegisterSucceeded {
  static constexpr int kType = 3, kSubtype = 3;
  struct Credentials {
    QString nick;
    QString password;
  };
  QString message;
  std::optional<Credentials> credentials;
  static Parsed<RegisterSucceeded> parse(QByteArrayView payload);
};

using NoticeSuccess = WholeText<4, 1, wire::kMostShort>;
using NoticeError = WholeText<4, 2, wire::kMostShort>;
using NoticeAttention = WholeText<4, 3, wire::kMostShort>;

}  // namespace in
