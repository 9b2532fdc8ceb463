/*
 * Subscribes one handler for each account and sign-up message type, which unpacks the parsed
 * message into plain arguments for AccountReplies, so its implementers need not know the message
 * structs.
 */
#include "connection/accounthandlers.h"

#include "connection/dispatcher.h"
#include "connection/insession.h"

void registerAccountHandlers(Dispatcher &dispatcher, AccountReplies &replies) {
  AccountReplies *r = &replies;
  dispatcher.on<in::AccountDetails>(
      [r](const in::AccountDetails &m) { r->ShowAccountDetails(m.email, m.realName, m.website); });
  dispatcher.on<in::AccountDetailsSaved>(
      [r](const in::AccountDetailsSaved &m) { r->AccountDetailsSaved(m.text); });
  dispatcher.on<in::RegisterNickUnknown>(
      [r](const in::RegisterNickUnknown &m) { r->RegisterNickUnknown(m.nick, m.message); });
  dispatcher.on<in::RegisterFailed>([r](const in::RegisterFailed &m) { r->RegisterFailed(m.text); });
  dispatcher.on<in::RegisterSucceeded>([r](const in::RegisterSucceeded &m) {
    // Stays empty when the message carries no credentials, so the receiver can tell that from a
    // blank nick or password.
    std::optional<AccountReplies::Credentials> credentials;
    if (m.credentials)
      credentials = AccountReplies::Credentials{m.credentials->nick, m.credentials->password};
    r->RegisterSucceeded(m.message, credentials);
  });
}
