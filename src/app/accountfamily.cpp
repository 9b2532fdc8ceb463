/*
 * Makes the account windows' object the first time it is asked for and hands the keeper each
 * window that object reports as made.
 */
#include "app/accountfamily.h"

#include "app/windowregistry.h"
#include "connection/windows/accountwindows.h"
#include "connection/windows/chatlogin.h"

AccountFamily::AccountFamily(WindowRegistry &windows, WindowKeeper &keeper) : WindowFamily(windows, keeper) {}

AccountFamily::~AccountFamily() = default;

AccountWindows *AccountFamily::accounts() {
  if (!m_accounts) {
    AccountWindows::Context context{m_services.sender, m_services.session, m_services.settings, {}, {}};
    // Both callbacks look the login window up at each call, so no pointer to it is kept here.
    context.accounts = [this] { return &m_windows.login()->accounts(); };
    context.storeRegisteredAccount = [this](const QString &nick, const QString &password) {
      m_windows.login()->StoreRegisteredAccount(nick, password);
    };
    m_accounts = std::make_unique<AccountWindows>(context);
    connect(m_accounts.get(), &AccountWindows::windowCreated, this,
            [this](QWidget *window) { m_keeper.adopt(window); });
  }
  return m_accounts.get();
}

QWidget *AccountFamily::visibleRegistration() const {
  // Asking never makes the object: before the first accounts() call the answer is null.
  QWidget *form = m_accounts ? m_accounts->registerWindow() : nullptr;
  return form && form->isVisible() ? form : nullptr;
}

void AccountFamily::dropAccounts() {
  m_accounts.reset();
}
