#pragma once

// One member's client as the program builds it, over a fresh data folder,
// without sounds: its windows made and its messages wired. What the windows
// send goes out through the link, to the server the client is connected to;
// with Sends::Nowhere the client never connects and every message is taken
// and dropped. Header only: the programs that include it link the program's
// libraries.

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "support/temphome.h"

#include <memory>

struct WiredClient {
  enum class Sends { ThroughTheLink, Nowhere };

  explicit WiredClient(Sends sends = Sends::ThroughTheLink) {
    settings.LoadSettings();
    session.MyNick = QStringLiteral("Me");
    net = std::make_unique<ConnectionParts>(&session, &log, &settings, &secrets);
    Sender *out = sends == Sends::Nowhere ? static_cast<Sender *>(&nowhere) : &net->link;
    windows = std::make_unique<WindowRegistry>(
        WindowRegistry::Services{&session, &settings, &log, nullptr, net->secrets(), out});
    windows->main();
    net->wire(*windows);
  }
  ~WiredClient() {
    windows.reset();
    net.reset();
  }
  WiredClient(const WiredClient &) = delete;
  WiredClient &operator=(const WiredClient &) = delete;

  struct Nowhere : Sender {
    bool SendPacket(const OutMessage &) override { return true; }
  };

  TempHome home;
  ErrorLog log;
  Session session;
  MemorySecretStore secrets;
  Nowhere nowhere;
  ChatSettings settings{&session, &log};
  std::unique_ptr<ConnectionParts> net;
  std::unique_ptr<WindowRegistry> windows;
};
