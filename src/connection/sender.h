#pragma once

#include "connection/outmessage.h"

#include <QList>

// The one way a message reaches the server. Windows and handlers are given
// one; none of them holds the link, and only the session opens, closes or
// reconnects it.
class Sender {
 public:
  virtual ~Sender() = default;
  // False when the message could not go out (not connected, or refused).
  virtual bool SendPacket(const OutMessage &message) = 0;
};

// Remembers every message, for tests.
class RecordingSender : public Sender {
 public:
  bool SendPacket(const OutMessage &message) override {
    sent.append(message);
    return connected;
  }
  QList<OutMessage> sent;
  bool connected = true;
};
