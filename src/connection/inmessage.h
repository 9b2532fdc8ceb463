#pragma once

#include "connection/wirefields.h"
#include "foundation/cp1252.h"

#include <QByteArrayView>
#include <QString>

// Shapes shared by the server-to-client messages: each message type has its
// catalogue pair as kType/kSubtype and a parse() that never fails by crash.
namespace in {

// A message whose payload is not read.
template <int Type, int Subtype>
struct NotRead {
  static constexpr int kType = Type;
  static constexpr int kSubtype = Subtype;
  static Parsed<NotRead> parse(QByteArrayView) { return Parsed<NotRead>::ok({}); }
};

// A message whose whole payload is one text, cut to `Most` characters.
template <int Type, int Subtype, qsizetype Most>
struct WholeText {
  static constexpr int kType = Type;
  static constexpr int kSubtype = Subtype;
  QString text;
  static Parsed<WholeText> parse(QByteArrayView payload) {
    std::optional<Failure> cut;
    WholeText m{wire::boundedText(payload, Most, &cut)};
    return cut ? Parsed<WholeText>::partial(std::move(m), *cut) : Parsed<WholeText>::ok(std::move(m));
  }
};

// A message whose whole payload is one name (or a password): a longer one
// than wire::kMostName is refused.
template <int Type, int Subtype>
struct WholeName {
  static constexpr int kType = Type;
  static constexpr int kSubtype = Subtype;
  QString text;
  static Parsed<WholeName> parse(QByteArrayView payload) {
    if (payload.size() > wire::kMostName)
      return Parsed<WholeName>::fail(Failure::nameTooLong(payload.size()));
    return Parsed<WholeName>::ok({cp1252::toText(payload)});
  }
};

}  // namespace in
