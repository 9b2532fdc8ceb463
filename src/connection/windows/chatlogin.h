#pragma once

#include "connection/loginbutton.h"
#include "connection/reconnectcountdown.h"
#include "connection/savedaccounts.h"
#include "connection/serverconnection.h"
#include "foundation/windows/skinnable.h"
#include "foundation/windows/trayhiding.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class ChatNewUser;
class ChatSettings;
class QAction;
class QInputDialog;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QTreeWidget;
class SecretStore;
class Session;

// The first window: the saved accounts, the login button whose caption is
// the state of the attempt, the socket's state, the automatic login at start
// and the relogin countdown after a lost connection.
//
// The window lives for the whole run: the program unloads it (saves the
// accounts and hides it) after a login and loads it again when the
// connection ends. Passwords typed for an account without a keyring entry
// stay with its row until the program ends.
class ChatLogin : public QWidget, public Skinnable {
  Q_OBJECT
 public:
  // Any of the pointers may be null (tests of the bare window).
  explicit ChatLogin(Session *session = nullptr, ChatSettings *settings = nullptr,
                     SecretStore *secrets = nullptr, QWidget *parent = nullptr);
  ~ChatLogin() override;

  void DoSkin() override {}  // keeps its own colours
  // The login button, as if clicked.
  void Clicker();
  // "&Sign Up Now!!" for the placeholder row, "&Login" for a saved account.
  void ResetLoginButton();
  // The login button and the account list usable again.
  void EnableLoginControls();
  void SelectAccountAndLogin(const QString &nick);

  // The design state, then the load steps: account list, automatic login
  // and the relogin check.
  void Load();
  // After a login: the accounts are saved and the window hides; the
  // program goes on.
  void Unload();

  // The relogin check (switched on by a lost connection or a ping timeout).
  void startReconnectCheck();
  // Off, and a running countdown ends.
  void stopReconnectCheck();
  bool reconnectCheckOn() const { return m_reconnectOn; }
  bool countdownRunning() const { return m_countdown.running(); }
  // A failed relogin: "&Login" and the countdown again, unless the
  // placeholder row is selected.
  void restartReconnect();

  void UpdateStoredPassword(const QString &value);
  // The server refused this account's password: the next login asks for it
  // (once for a saved one, offering to replace it) instead of sending it again.
  void PasswordRefused(const QString &name);
  void StoreRegisteredAccount(const QString &nick, const QString &password);

  SavedAccountList &accounts() { return m_accounts; }
  int selectedRow() const;
  std::optional<SavedAccount> selectedAccount() const;
  // Selects a row without recomputing the caption.
  void selectRow(int row);
  QString caption() const;
  loginbutton::State buttonState() const { return m_button; }
  // The server socket's state number, shown in the status line.
  void ShowLinkState(int state);
  QPushButton *loginButton() const { return m_login; }
  QTreeWidget *accountList() const { return m_list; }
  QMenu *accountMenu() const { return m_menu; }
  // The add-account dialog, opened empty or for a saved account.
  void showNewUser(const QString &name = {});
  ChatNewUser *newUserDialog() const;
  // The question or password prompt on show, while there is one.
  QWidget *pendingPrompt() const;
  // Whether a tray icon can bring the window back: minimising hides it only
  // then, otherwise it stays minimised on the task bar. Without this the
  // window counts on a tray.
  void setTrayPresent(std::function<bool()> present) { m_trayPresent = std::move(present); }

  // Shown again after going to the tray minimised: back in its normal state.
  void setVisible(bool visible) override;

 Q_SIGNALS:
  // ConnectToServer for this purpose.
  void connectRequested(ConnectPurpose purpose);
  // The member cancelled the attempt: the session ends the connection.
  void cancelRequested();
  // Closed by the member: the accounts are saved; the program ends.
  void exitRequested();
  void settingsRequested();
  void trayImageRequested(int image);
  // The add-account dialog was made; it joins the program's windows.
  void windowCreated(QWidget *window);

 protected:
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void buildWindow();
  void buildMenu();
  void fillList();
  // The button in `state`; its tip too unless `withTip` is false.
  void setButton(loginbutton::State state, int countdown = 0, bool withTip = true);
  void updateButtonEnabled();
  void loginButtonClicked();
  void askSignUp();
  void startLogin();
  void proceedLogin();
  void askPassword(const QString &name, const QString &why = {});
  void cancelAttempt();
  void stopCountdownByPress();
  void autoLoginStep();
  void scheduleReconnectCheck();
  void reconnectCheck();
  void countdownFinished();
  void passwordLookupDone(const QString &name);
  void updateStateText();
  void openHomepage();
  // Asks the keyring whether it answers, once there is an account to keep
  // a password for.
  void checkKeyring();
  // No keyring: the note shows and the password prompt says why it asks.
  bool keyringMissing() const;
  void showAccountMenu(const QPoint &pos);
  void removeSelected();

  Session *m_session;
  ChatSettings *m_settings;
  SecretStore *m_secrets;
  SavedAccountList m_accounts;
  ReconnectCountdown m_countdown;
  bool m_loadedOnce = false;
  bool m_reconnectOn = false;
  bool m_programSelect = false;
  loginbutton::State m_button = loginbutton::State::Login;
  int m_linkState = 0;
  QString m_waitingForKeyring;  // lower-cased name whose password the login waits for
  QSet<QString> m_refused;      // lower-cased names whose password the server refused
  std::function<bool()> m_trayPresent;
  TrayHiding m_trayHiding{this};

  QTreeWidget *m_list = nullptr;
  QPushButton *m_login = nullptr;
  QPushButton *m_settingsButton = nullptr;
  QPushButton *m_homepage = nullptr;
  QLabel *m_state = nullptr;
  QLabel *m_keyringNote = nullptr;  // shown only where no keyring answers
  QLabel *m_version = nullptr;
  QMenu *m_menu = nullptr;
  QAction *m_temp = nullptr;
  QAction *m_modify = nullptr;
  QAction *m_remove = nullptr;
  QPointer<ChatNewUser> m_newUser;
  QPointer<QMessageBox> m_question;
  QPointer<QInputDialog> m_passwordPrompt;
};
