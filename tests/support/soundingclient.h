#pragma once

// One member's client as the program builds it, its windows made and its
// messages wired, with the program's event sounds played by the player
// given, from the media library built beside the program (PLUGIN_DIR).
// Header only: the programs that include it link the program's libraries.

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/secretstore.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "support/pluginfolder.h"
#include "support/temphome.h"

#include <memory>

#ifndef PLUGIN_DIR
#error "PLUGIN_DIR names the folder of the media library"
#endif

struct SoundingClient {
  explicit SoundingClient(std::unique_ptr<SoundPlayer> player) {
    soundsWritten = WriteDefaultSounds().isEmpty();
    settings.LoadSettings();
    sounds = std::make_unique<EventSounds>(&settings, std::move(player));
    EventSounds::setCurrent(sounds.get());
    session.MyNick = QStringLiteral("Me");
    net = std::make_unique<ConnectionParts>(&session, &log, &settings, &secrets);
    windows = std::make_unique<WindowRegistry>(
        WindowRegistry::Services{&session, &settings, &log, sounds.get(), net->secrets(), &net->link});
    windows->main();
    net->wire(*windows);
  }
  ~SoundingClient() {
    windows.reset();
    net.reset();
    EventSounds::setCurrent(nullptr);
  }
  SoundingClient(const SoundingClient &) = delete;
  SoundingClient &operator=(const SoundingClient &) = delete;

  // The fields of the 7/1 that opens Table1 with this member on seat 1 and
  // Bob on seat 2.
  static QList<QByteArray> tableWithBob() {
    return {"Table1",
            "A friendly game",
            "Me\x02"
            "1\x02"
            "500\x02True\x03"
            "Bob\x02"
            "2\x02"
            "500\x02True",
            "0",
            "0",
            "0"};
  }

  PluginFolder plugins{QStringLiteral(PLUGIN_DIR)};
  TempHome home;
  ErrorLog log;
  Session session;
  MemorySecretStore secrets;
  ChatSettings settings{&session, &log};
  std::unique_ptr<EventSounds> sounds;
  std::unique_ptr<ConnectionParts> net;
  std::unique_ptr<WindowRegistry> windows;
  bool soundsWritten = false;  // every default sound file written
};
