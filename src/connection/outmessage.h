#pragma once

#include "foundation/cp1252.h"

#include <QByteArray>
#include <QString>

#include <utility>

// One client-to-server message: its catalogue pair and its exact payload.
struct OutMessage {
  int type = 0;
  int subtype = 0;
  QByteArray payload;

  friend bool operator==(const OutMessage &, const OutMessage &) = default;
};

// What the message builders are made of.
namespace out {

inline OutMessage msg(int type, int subtype, QByteArray payload) {
  return {type, subtype, std::move(payload)};
}

// Text as it goes on the wire.
inline QByteArray w(const QString &text) {
  return cp1252::toWire(text);
}

}  // namespace out
