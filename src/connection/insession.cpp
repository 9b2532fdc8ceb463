#include "connection/insession.h"

namespace in {

Parsed<SessionSignedOn> SessionSignedOn::parse(QByteArrayView payload) {
  const wire::Fields f(payload, ';');
  SessionSignedOn m;
  for (int k = 0; k < kRights; ++k) {
    if (!f.has(k)) return Parsed<SessionSignedOn>::partial(m, Failure::missingField(k));
    const auto value = wire::toTruth(f.raw(k));
    if (!value) return Parsed<SessionSignedOn>::partial(m, Failure::notATruthValue(cp1252::toText(f.raw(k))));
    m.rights[k] = *value;
    m.count = k + 1;
  }
  return Parsed<SessionSignedOn>::ok(m);
}

Parsed<SessionNewerClient> SessionNewerClient::parse(QByteArrayView payload) {
  const wire::Fields f(payload, ';', 3);
  std::optional<Failure> failure;
  const auto client = f.text(0, failure);
  const auto version = f.text(1, failure);
  if (failure) return Parsed<SessionNewerClient>::fail(*failure);
  SessionNewerClient m{*client, *version, std::nullopt};
  if (f.has(2)) m.link = cp1252::toText(f.raw(2));
  return Parsed<SessionNewerClient>::ok(m);
}

Parsed<AccountDetails> AccountDetails::parse(QByteArrayView payload) {
  const wire::Fields f(payload, wire::kSep1, 3);
  std::optional<Failure> failure;
  AccountDetails m;
  m.email = f.text(0, failure).value_or(QString());
  m.realName = f.text(1, failure).value_or(QString());
  m.website = f.text(2, failure).value_or(QString());
  if (failure) return Parsed<AccountDetails>::partial(m, *failure);
  return Parsed<AccountDetails>::ok(m);
}

Parsed<RegisterNickUnknown> RegisterNickUnknown::parse(QByteArrayView payload) {
  const wire::Fields f(payload, ';', 2);
  std::optional<Failure> failure;
  const auto nick = f.text(0, failure);
  const auto message = f.text(1, failure);
  if (failure) return Parsed<RegisterNickUnknown>::fail(*failure);
  return Parsed<RegisterNickUnknown>::ok({*nick, *message});
}

Parsed<RegisterSucceeded> RegisterSucceeded::parse(QByteArrayView payload) {
  const wire::Fields f(payload, ':', 2);
  std::optional<Failure> failure;
  const auto message = f.text(1, failure);
  if (failure) return Parsed<RegisterSucceeded>::fail(*failure);
  RegisterSucceeded m{*message, std::nullopt};
  const wire::Fields credentials(f.raw(0), ';', 2);
  const auto nick = credentials.text(0, failure);
  const auto password = credentials.text(1, failure);
  if (failure) return Parsed<RegisterSucceeded>::partial(m, *failure);
  m.credentials = Credentials{*nick, *password};
  return Parsed<RegisterSucceeded>::ok(m);
}

}  // namespace in
