#pragma once

#include "app/windowfamily.h"

#include <memory>

class AccountWindows;

// The account windows: the password, details and nick-case dialogs and the
// sign-up form, with the login window's saved accounts.
class AccountFamily : public WindowFamily {
 public:
  AccountFamily(WindowRegistry &windows, WindowKeeper &keeper);
  ~AccountFamily() override;

  AccountWindows *accounts();
  // The sign-up form, when it is on screen.
  QWidget *visibleRegistration() const;
  // At the end, before the registry deletes its windows.
  void dropAccounts();

 private:
  std::unique_ptr<AccountWindows> m_accounts;
};
