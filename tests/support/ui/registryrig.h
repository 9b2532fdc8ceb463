#pragma once

// The windows as the registry makes them, over a fresh data folder, with
// what they send recorded: the base of the tests that drive windows through
// the registry without a server.

#include "app/windowregistry.h"
#include "connection/sender.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "support/temphome.h"

struct RegistryRig {
  TempHome home;
  Session session;
  ErrorLog log;
  ChatSettings settings{&session, &log};
  RecordingSender sender;
  WindowRegistry windows{WindowRegistry::Services{&session, &settings, &log, nullptr, nullptr, &sender}};
};
