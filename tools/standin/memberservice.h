#pragma once

#include "hub.h"
#include "router.h"

// Private messages and typing reports, locations, profiles, buddy lists and
// presence, away and back, the console, and direct-connection signalling.
class MemberService {
 public:
  explicit MemberService(Hub &hub) : m_hub(hub) {}
  void install(Router &router);

  // The member's buddy list and who of it is online; then the watchers learn
  // the member is here.
  void signedOn(StandinClient &c);
  void signedOff(StandinClient &c);

  static bool validBuddyEntry(const QString &entry);

 private:
  void command(StandinClient &c, const QString &payload);
  void setAway(StandinClient &c, bool away, const QString &text);
  void console(StandinClient &c, const QString &line);
  void pm(StandinClient &c, const QString &payload);
  void typing(StandinClient &c, const QString &payload);
  void locate(StandinClient &c, const QString &nick);
  void saveProfile(StandinClient &c, const QString &payload);
  void profile(StandinClient &c, const QString &nick);
  void saveBuddies(StandinClient &c, const QString &payload);
  void addBuddy(StandinClient &c, const QString &nick);
  void direct(StandinClient &c, const QString &payload);

  void sendRoster(StandinClient &c);

  Hub &m_hub;
};
