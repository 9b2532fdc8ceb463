/*
 * Turns session, account and registration payloads into message structs. Each parser splits on its
 * own separator and returns the struct with any failure, so where a partial result is given the
 * handler can still use the fields read before it.
 */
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
    // Raised only after the right is stored: if field 3 is bad, count stays 3 and rights[0] to
    // rights[2] are valid.
    m.count = k + 1;
  }
  return Parsed<SessionSignedOn>::ok(m);
}

Parsed<SessionNewerClient> SessionNewerClient::parse(QByteArrayView payload) {
  wire::Reader r(payload, ';', 3);
  SessionNewerClient m{r.text(0, wire::kMostShort), r.text(1, wire::kMostShort), std::nullopt};
  if (r.has(2)) m.link = r.text(2, wire::kMostShort);
  return r.result(m);
}

Parsed<AccountDetails> AccountDetails::parse(QByteArrayView payload) {
  wire::Reader r(payload, wire::kSep1, 3);
  AccountDetails m;
  m.email = r.text(0, wire::kMostShort);
  m.realName = r.text(1, wire::kMostShort);
  m.website = r.text(2, wire::kMostShort);
  return r.partial(m);
}

Parsed<RegisterNickUnknown> RegisterNickUnknown::parse(QByteArrayView payload) {
  wire::Reader r(payload, ';', 2);
  RegisterNickUnknown m{r.name(0), r.text(1, wire::kMostShort)};
  return r.result(m);
}

Parsed<RegisterSucceeded> RegisterSucceeded::parse(QByteArrayView payload) {
  wire::Reader r(payload, ':', 2);
  RegisterSucceeded m{r.text(1, wire::kMostShort), std::nullopt};
  if (r.failure()) return r.result(m);
  // A second split, inside the part before ":". "Ann;pw:Hello" gives "Ann;pw" and "Hello" first,
  // then "Ann" and "pw".
  wire::Reader credentials(r.raw(0), ';', 2);
  const Credentials c{credentials.name(0), credentials.name(1)};
  // Set only when both names were read, so half a pair never reaches the handler.
  if (!credentials.failure()) m.credentials = c;
  return credentials.partial(m);
}

}  // namespace in
