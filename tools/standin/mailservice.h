#pragma once

#include "hub.h"
#include "router.h"

// Service mail kept with the accounts, and the member search over them.
class MailService {
 public:
  explicit MailService(Hub &hub) : m_hub(hub) {}
  void install(Router &router);

  static constexpr int kMaxInbox = 200;
  static constexpr int kMaxResults = 100;

 private:
  void inbox(StandinClient &c);
  void post(StandinClient &c, const QString &payload);
  void remove(StandinClient &c, const QString &payload);
  void search(StandinClient &c, const QString &payload);

  Hub &m_hub;
};
