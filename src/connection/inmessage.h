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

// A message whose whole payload is one text.
template <int Type, int Subtype>
struct WholeText {
  static constexpr int kType = Type;
  static constexpr int kSubtype = Subtype;
  QString text;
  static Parsed<WholeText> parse(QByteArrayView payload) {
    return Parsed<WholeText>::ok({cp1252::toText(payload)});
  }
};

}  // namespace in
