#pragma once

#include <QString>

#include <optional>

class Dispatcher;

// What the account and sign-up messages from the server do, as the windows
// carry it out. The messages are parsed before these are called.
class AccountReplies {
 public:
  struct Credentials {
    QString nick;
    QString password;
  };

  virtual ~AccountReplies() = default;

  // 1/17: the details the server holds; the form opens with them.
  virtual void ShowAccountDetails(const QString &email, const QString &realName, const QString &website) = 0;
  // 1/18: the details were saved; the form closes.
  virtual void AccountDetailsSaved(const QString &text) = 0;
  // 3/1: the nick of a login is not registered; offer the sign-up for it.
  virtual void RegisterNickUnknown(const QString &nick, const QString &message) = 0;
  // 3/2: the sign-up was refused with this text.
  virtual void RegisterFailed(const QString &text) = 0;
  // 3/3: the account exists; without credentials only the text is shown.
  virtual void RegisterSucceeded(const QString &message, const std::optional<Credentials> &credentials) = 0;
};

// Routes 1/17, 1/18 and 3/1 to 3/3 to `replies`, which must outlive the
// dispatcher's use of them.
void registerAccountHandlers(Dispatcher &dispatcher, AccountReplies &replies);
