#pragma once

#include "connection/connecttarget.h"
#include "connection/serverconnection.h"
#include "foundation/windows/keyboardhold.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>

class ChatPM;
class ChatSettings;
class KeepAlive;
class QMessageBox;
class QWidget;
class ServerLink;
class Session;
class WindowRegistry;

// The life of a connection, from the login button to the logged-in state
// and back: connecting, the switch into the logged-in state, the logged-off
// transition, the member's own log-off and account switch, the relogin
// after a ping timeout, and the program's exit. Only the session opens,
// closes or reconnects the link; windows ask for it here.
class ConnectionLife : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    ServerLink *link = nullptr;
    ServerConnection *connection = nullptr;
    KeepAlive *keepAlive = nullptr;
    WindowRegistry *windows = nullptr;
  };

  static constexpr const char *kBoxTitle = "Tavemo Chat Service";
  static constexpr const char *kOfflineTip = "Tavemo Chat Offline (?\?)";
  static constexpr const char *kTablesClosedTitle = "Table Closed";

  ConnectionLife(const Parts &parts, QObject *parent = nullptr);

  // Hooks to services the program may lack (all optional).
  std::function<void(int soundEvent)> playSound;
  std::function<void(QWidget *window)> saveFormPos;
  // Shows the settings window after a settings problem.
  std::function<void()> showSettings;

  ConnectSettings connectSettings() const;
  LinkSettings linkSettings() const;

  // The login window's button: connect for a login or a sign-up.
  void Connect(ConnectPurpose purpose);
  void ConnectToServer();
  // The member gave the attempt up: the link closes and the sign-up form
  // goes with it.
  void EndAttempt();
  void OnLoggedIn();
  void OnDisconnected(bool notify);
  // Saves placements and settings, removes the tray icon, closes the
  // socket and takes the session's windows offline, as a drop does; then
  // ended(0), which ends the process once no copy holds it.
  void ExitApplication(QWidget *form, bool saveFlag);
  // The window steps of a ping timeout.
  void OnPingTimeout();

  // The automatic relogin stopped: the login window, on screen for it,
  // takes the keyboard.
  void GiveUpRelogin();

  void LogOff();
  void SwitchAccount(const QString &nick);
  void ReloginCurrentNick();

  // The box of a settings problem, while it is open.
  QMessageBox *settingsBox() const { return m_box; }

 Q_SIGNALS:
  void ended(int exitCode);
  // The logged-in state reached: the failure boxes of the attempts before
  // it are out of date.
  void signedOn();

 private:
  void selectAndLogin();
  // The drop's steps that refuse, aloud, what is typed from now on: each
  // room cut off with `roomNotice`, the conversations (`pm`, when there
  // are) and the console offline.
  void cutOff(const QString &roomNotice, ChatPM *pm);
  // The session over at the program's end.
  void endSession();
  void showLoginInsteadOfMain(bool mainVisible);
  // The session logs in again by itself after this drop.
  bool reloginFollows() const;
  // The window or one of its dialogs has the keyboard.
  static bool inUse(const QWidget *window);
  // The names of the tables open, which a drop closes.
  QStringList openTables() const;
  // The window that had the keyboard as the drop came, and where it stood.
  struct InUse {
    QPointer<QWidget> window;
    QRect frame;  // null when no window of the program had the keyboard
  };
  static InUse windowInUse();
  // After a drop's window steps: `inUse` the window that had the keyboard
  // before them, `tables` the tables they closed.
  void afterDrop(const InUse &inUse, const QStringList &tables);

  Parts m_p;
  QPointer<QMessageBox> m_box;
  // The login window is up for a relogin the member did not ask for.
  bool m_quietRelogin = false;
  // Keys typed for a window a drop closed or hid go nowhere.
  KeyboardHold m_keys;
  // What says why the tables went.
  QPointer<QMessageBox> m_tablesBox;
  // The exit path ran: the program is ending.
  bool m_ending = false;
};
