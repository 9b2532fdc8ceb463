#pragma once

// The program as it starts, over a fresh data folder whose one saved account
// is Alice (her password in an in-memory keyring), pointed at a server on
// `port` that the test plays with a ScriptedServer.

#include "app/startup.h"
#include "app/windowregistry.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/windows/chatlogin.h"
#include "foundation/settingsstore.h"
#include "foundation/version.h"
#include "rooms/windows/chatroom.h"
#include "rooms/windows/chatview.h"
#include "support/scaledclock.h"
#include "support/scriptedserver.h"
#include "support/temphome.h"
#include "support/testhelpers.h"

#include <QPushButton>

#include <gtest/gtest.h>

struct StartedProgram {
  TempHome home;
  MemorySecretStore secrets;
  Startup startup;

  explicit StartedProgram(quint16 port) {
    SettingsStore::write(QStringLiteral("Users"), SavedAccountList::storeKey(),
                         QStringLiteral("Alice\x02\x03"));
    secrets.secrets.insert(SavedAccountList::secretKey(QStringLiteral("Alice")),
                           QStringLiteral("alice-pass"));
    SettingsStore::write(QStringLiteral("General"), QStringLiteral("serverport"), QString::number(port));
    startup.setMediaProbe([] { return true; });
    startup.setSecretStore(&secrets);
    startup.Main();
  }

  Session &session() { return startup.session(); }
  WindowRegistry &windows() { return *startup.windows(); }

  // The login up to the client's answer to the server's ad; the member
  // presses the button unless the automatic relogin does.
  void greet(ScriptedServer &server, const QByteArray &ad, bool press = true) {
    if (press) {
      ASSERT_TRUE(waitUntil(
          [this] { return !startup.loginWindow()->accounts().rows().value(0).password.isEmpty(); }));
      startup.loginWindow()->loginButton()->click();
    }
    ASSERT_TRUE(server.expectNext(1, 4, ClientVersionText().toLatin1()));
    server.send(1, 4, "Please log in.");
    ASSERT_TRUE(server.expectNext(1, 1, "Alice:alice-pass"));
    server.send(1, 1, "Alice");
    server.send(1, 5, ad);
    ASSERT_TRUE(server.expectNext(1, 5, "OK"));
  }

  // Signed on, then put in `room` by the server: its view in `view`.
  void enterRoom(ScriptedServer &server, const QByteArray &room, ChatView **view) {
    greet(server, "<body bgcolor='#DDEAFF'>ad</body>");
    server.send(1, 6, "True;False;0;1;5;-1;False");
    ASSERT_TRUE(waitUntil([this] { return session().LoggedIn; }));
    server.send(2, 4, room);
    const QString name = QString::fromLatin1(room);
    ASSERT_TRUE(waitUntil([&] {
      ChatRoom *rooms = windows().loadedRoom();
      const std::optional<int> tab = rooms ? rooms->FindRoomTab(name) : std::nullopt;
      *view = tab ? rooms->view(*tab) : nullptr;
      return *view != nullptr;
    }));
  }
};
