#pragma once

// A member's client for the poker tests against the stand-in: logged in
// once the main window shows, with the first table it has open.

#include "mainwindow/windows/chatmain.h"
#include "poker/windows/game.h"
#include "support/memberclient.h"

struct TableMember : MemberClient {
  ChatMain *main = nullptr;
  ChatLogin *login = nullptr;

  TableMember(const QString &nick, const QString &password) : MemberClient(nick, password) {
    main = windows->main();
    start();
    login = windows->login();
  }

  bool logIn() {
    if (!pickAccount()) return false;
    login->loginButton()->click();
    return waitUntil([this] { return session.LoggedIn && main->isVisible(); });
  }
  void send(const OutMessage &m) { net->link.SendPacket(m); }
  Game *table() const {
    const QList<Game *> open = windows->loadedTables();
    return open.isEmpty() ? nullptr : open.first();
  }
};
