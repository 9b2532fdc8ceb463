#pragma once

// One member's client as the program builds it – its windows and connection
// parts, offscreen – for the end-to-end tests against the stand-in. Header
// only: the tests that include it link the program's libraries.

#include "app/connectionparts.h"
#include "app/windowregistry.h"
#include "connection/outmessage.h"
#include "connection/savedaccounts.h"
#include "connection/secretstore.h"
#include "connection/sender.h"
#include "connection/windows/chatlogin.h"
#include "foundation/chatsettings.h"
#include "foundation/errorlog.h"
#include "foundation/session.h"
#include "support/testhelpers.h"

#include <QList>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <optional>

#ifdef SEED_PROGRAM
// Runs the seed helper on the current data folder; its exit code.
inline int seed(const QStringList &args) {
  QProcess p;
  p.start(QStringLiteral(SEED_PROGRAM), QStringList{"--home", qEnvironmentVariable("TAVEMO_HOME")} + args);
  if (!p.waitForFinished(10000)) return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
#endif

// The windows' way to the server, remembering what they sent.
struct TapSender : Sender {
  Sender *to = nullptr;
  QList<OutMessage> sent;
  bool SendPacket(const OutMessage &message) override {
    sent.append(message);
    return to->SendPacket(message);
  }
};

struct MemberClient {
  QString nick;
  ErrorLog log;
  Session session;
  MemorySecretStore secrets;
  TapSender windowsSend;
  ChatSettings settings{&session, &log};
  std::unique_ptr<ConnectionParts> net;
  std::unique_ptr<WindowRegistry> windows;

  // Builds the client with its settings loaded; the test may change them
  // before `start()`. Without a keyring password the login window asks, as
  // it does on a desktop with no keyring.
  MemberClient(const QString &nick, std::optional<QString> keyringPassword) : nick(nick) {
    secrets.available = keyringPassword.has_value();
    if (keyringPassword) secrets.secrets.insert(SavedAccountList::secretKey(nick), *keyringPassword);
    net = std::make_unique<ConnectionParts>(&session, &log, &settings, &secrets);
    windowsSend.to = &net->link;
    windows = std::make_unique<WindowRegistry>(
        WindowRegistry::Services{&session, &settings, &log, nullptr, net->secrets(), &windowsSend});
    windows->main();
    settings.LoadSettings();
  }
  MemberClient(const MemberClient &) = delete;
  MemberClient &operator=(const MemberClient &) = delete;
  ~MemberClient() {
    windows.reset();
    net.reset();
  }

  // Wires the messages to their windows and shows the login window.
  void start() {
    net->wire(*windows);
    windows->login()->show();
  }

  // Picks the member's row in the login window, once its password is known.
  bool pickAccount() {
    ChatLogin *login = windows->login();
    const int row = login->accounts().find(nick);
    if (row < 0 || !waitUntil([&] { return !login->accounts().passwordPending(row); })) return false;
    login->accountList()->setCurrentItem(login->accountList()->topLevelItem(row));
    return true;
  }
  // Picks the account, presses the login button and waits for the sign-on.
  bool logIn(int timeoutMs = 10000) {
    if (!pickAccount()) return false;
    windows->login()->loginButton()->click();
    return waitUntil([this] { return session.LoggedIn; }, timeoutMs);
  }
};
