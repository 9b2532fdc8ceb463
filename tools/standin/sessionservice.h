#pragma once

#include "hub.h"
#include "router.h"

#include <functional>

// Hello, login, sign-on, pings, registration and the account dialogs.
class SessionService {
 public:
  struct Hooks {
    std::function<void(StandinClient &)> signedOn;     // the member is visible to others now
    std::function<void(StandinClient &)> signOff;      // take a member off before its link ends
    std::function<void(StandinClient &)> nickChanged;  // same member, other letter case
  };

  SessionService(Hub &hub, QString motdPath, Hooks hooks);
  void install(Router &router);
  // What the ad banner carries: its page inline, or the address of the
  // ads page the client fetches.
  void setAdBanner(QString banner) { m_adBanner = std::move(banner); }

  // Nick and password rules of the registration.
  static QString nickProblem(const QString &nick);
  static QString passwordProblem(const QString &password);

 private:
  void hello(StandinClient &c, const QString &payload);
  void signUpHello(StandinClient &c, const QString &payload);
  void login(StandinClient &c, const QString &payload);
  // The password for `nick` was checked against the hash salted with `salt`.
  void loggedInAs(StandinClient &c, const QString &nick, const QByteArray &salt, bool passwordOk);
  void loggedIn(StandinClient &c, const Account &account, bool passwordOk);
  void adAck(StandinClient &c);
  void registerAccount(StandinClient &c, const QString &payload);
  void registered(StandinClient &c, const QList<QString> &fields, const PasswordHash &password);
  void formatNick(StandinClient &c, const QString &payload);
  void changePassword(StandinClient &c, const QString &payload);
  void passwordNotChanged(StandinClient &c);
  void getDetails(StandinClient &c);
  void updateDetails(StandinClient &c, const QString &payload);

  Hub &m_hub;
  QString m_motdPath;
  Hooks m_hooks;
  QString m_adBanner;
};
