#pragma once

#include "hub.h"
#include "router.h"

// Service mail kept with the accounts, and the member search over them.
class MailService {
 public:
  explicit MailService(Hub &hub) : m_hub(hub) {}
  void install(Router &router);

  static constexpr int kMaxInbox = 200;
  // Mails from one member a mailbox holds at once: no member fills another's.
  static constexpr int kMaxFromOneMember = 20;
  static constexpr int kMaxResults = 100;
  static constexpr int kMaxRecipients = 20;
  static constexpr int kMaxSubject = 100;
  static constexpr int kMaxBody = 10000;
  static constexpr int kMaxResultField = 200;

  // A field from one member as it may reach another: no control characters
  // (the records' separators among them), at most `limit` characters.
  static QString cleanField(const QString &text, int limit);

 private:
  void inbox(StandinClient &c);
  void post(StandinClient &c, const QString &payload);
  void remove(StandinClient &c, const QString &payload);
  void search(StandinClient &c, const QString &payload);

  Hub &m_hub;
};
