#pragma once

#include "connection/connecttarget.h"
#include "connection/serverconnection.h"

#include <QObject>
#include <QPointer>

#include <functional>

class ChatLogin;
class ChatMain;
class ChatSettings;
class ErrorLog;
class KeepAlive;
class QMessageBox;
class QWidget;
class ServerLink;
class Session;

// The life of a connection, from the login button to the logged-in state
// and back: connecting, the switch into the logged-in state, the logged-off
// transition, the member's own log-off and account switch, the relogin
// after a ping timeout, and the program's exit.
class ConnectionLife : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    ServerLink *link = nullptr;
    ServerConnection *connection = nullptr;
    KeepAlive *keepAlive = nullptr;
    ChatMain *main = nullptr;
    ChatLogin *login = nullptr;
  };

  // Section "General": the hosts the "{default server #n}" placeholders
  // stand for, and the host a proxy tunnels to.
  static QString defaultHostKey(int n) { return QStringLiteral("defaultserver%1").arg(n); }
  static constexpr const char *kDefaultHost = "127.0.0.1";
  static constexpr const char *kTunnelHostKey = "tunnelhost";
  static constexpr const char *kBoxTitle = "Tavemo Chat Service";
  static constexpr const char *kOfflineTip = "Tavemo Chat Offline (??)";
  static constexpr const char *kDisconnectedRoomNotice =
      "You have been disconnected, Please Reconnected to chat..";

  ConnectionLife(const Parts &parts, QObject *parent = nullptr);

  // Hooks to services the program may lack (all optional).
  std::function<void(int soundEvent)> playSound;
  std::function<void(QWidget *window)> saveFormPos;
  // Shows the settings window after a settings problem.
  std::function<void()> showSettings;

  ConnectSettings connectSettings() const;
  LinkSettings linkSettings() const;

  void ConnectToServer();
  void OnLoggedIn();
  void OnDisconnected(bool notify);
  // Saves placements and settings, removes the tray icon, closes the
  // socket; then ended(0), which ends the process at once.
  void ExitApplication(QWidget *form, bool saveFlag);
  // The window steps of a ping timeout.
  void OnPingTimeout();

  void LogOff();
  void SwitchAccount(const QString &nick);
  void ReloginCurrentNick();

  // The box of a settings problem, while it is open.
  QMessageBox *settingsBox() const { return m_box; }

 Q_SIGNALS:
  void ended(int exitCode);

 private:
  void selectAndLogin();
  void setRoomsOff(const QString &notice);
  void showLoginInsteadOfMain(bool mainVisible);

  Parts m_p;
  QPointer<QMessageBox> m_box;
};
