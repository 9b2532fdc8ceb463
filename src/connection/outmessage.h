#pragma once

#include <QByteArray>

// One client-to-server message: its catalogue pair and its exact payload.
struct OutMessage {
  int type = 0;
  int subtype = 0;
  QByteArray payload;

  friend bool operator==(const OutMessage &, const OutMessage &) = default;
};
