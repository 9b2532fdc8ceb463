#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class Dispatcher;
class ServerConnection;
class Session;

// The server pings every logged-in client. KeepAlive answers each ping,
// counts one-minute watchdog ticks since the last one and, at the fifth,
// declares the connection dead (OnPingTimeout). It also runs the online
// clock that shows how long the connection has lasted.
class KeepAlive : public QObject {
  Q_OBJECT
 public:
  static constexpr int kWatchdogMs = 60000;
  static constexpr int kClockMs = 1000;
  static constexpr int kMissesAllowed = 5;
  static constexpr const char *kClockZero = "00:00:00:00";

  KeepAlive(ServerConnection *connection, Session *session, QObject *parent = nullptr);

  // Registers the ping handler (1/10).
  void registerWith(Dispatcher &dispatcher);

  int PingMisses = 0;
  QString OnlineTime = QString::fromLatin1(kClockZero);

  // OnLoggedIn: the count starts at 0 and the watchdog runs.
  void startWatchdog();
  // OnDisconnected: the watchdog stops.
  void stopWatchdog();
  bool watchdogRunning() const { return m_watchdog.isActive(); }

  // A ping arrived: answer it and start counting again. The tick grid is
  // kept, so the timeout comes four to five minutes after the last ping.
  void onPing();
  void PingWatchdogTick();
  void OnPingTimeout();

  // On connect: from "00:00:00:00", one tick a second.
  void startOnlineClock();
  // StopOnlineClock: the label shows "00:00:00:00"; OnlineTime is kept.
  void StopOnlineClock();
  bool onlineClockRunning() const { return m_clock.isActive(); }
  void OnlineClockTick();

  // dd:hh:mm:ss one second later; the days are "00" until the first day
  // has passed and a plain number from then on.
  static QString nextOnlineTime(const QString &time);

 Q_SIGNALS:
  // What the label ChatMain.Label4 shows.
  void onlineClockText(const QString &text);
  // The timeout's window steps, after the link is closed and the session
  // flags are set: both buddy trees reset, tray tip "Tavemo Chat Offline
  // (??)", the login window's relogin countdown enabled, the online menus
  // off, every live room tab set off with kTimeoutRoomNotice, the room
  // window offline, PM server actions and the console disabled, the
  // default table window closed, the login window reset and shown (tray
  // picture 2) when the main window was visible (else tray picture 1), the
  // main window hidden.
  void pingTimedOut();

 public:
  static constexpr const char *kTimeoutRoomNotice =
      "You have been timed out due to no ping requests, Auto Relogin Enabled..";

 private:
  ServerConnection *m_connection;
  Session *m_session;
  QTimer m_watchdog;
  QTimer m_clock;
};
