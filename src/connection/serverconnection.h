#pragma once

#include "connection/framesplitter.h"

#include <QObject>
#include <QString>

#include <functional>

class Dispatcher;
class ErrorLog;
class ServerLink;
class Session;

// What a connection attempt is for: none wanted, a login, or a sign-up.
enum class ConnectPurpose { None, Login, SignUp };

// Where the link connects and how. Read afresh at every socket event.
struct LinkSettings {
  static constexpr quint16 kDefaultTunnelPort = 5678;

  bool useProxy = false;
  QString proxyHost;
  quint16 proxyPort = 0;
  // The server the proxy is asked to reach.
  QString tunnelHost;
  quint16 tunnelPort = kDefaultTunnelPort;
};

// The four handlers of the server socket's events: the opening message (or
// the proxy's CONNECT request) on connect, the cutting of the incoming
// stream into frames for the dispatcher, and the turning of a closed or
// failed connection into the logged-off state, a message box, an error-log
// entry or a silent automatic reconnect.
//
// What the windows must do is announced through signals; the application
// connects them. Message boxes are shown with open(), never exec(), so that
// frames keep flowing while a box is up.
class ServerConnection : public QObject {
  Q_OBJECT
 public:
  static constexpr const char *kBoxTitle = "Tavemo Chat Service Login.";

  ServerConnection(ServerLink *link, Session *session, Dispatcher *dispatcher, ErrorLog *log,
                   QObject *parent = nullptr);

  void setSettingsProvider(std::function<LinkSettings()> provider) { m_settings = std::move(provider); }
  LinkSettings settings() const;

  void setConnectPurpose(ConnectPurpose purpose) { m_purpose = purpose; }
  ConnectPurpose connectPurpose() const { return m_purpose; }
  // Closes the link with no further attempt wanted.
  void endAttempt();

  // Closes the link and connects it to the proxy when the settings say so,
  // otherwise to host and port.
  void connectToServer(const QString &host, quint16 port);

  // A read takes frames for about one display frame at most; then the
  // event loop turns (windows paint, timers run) and the next turn goes on
  // where it stopped.
  static constexpr qint64 kReadSliceNs = 16'000'000;
  // The most bytes taken from the socket ahead of the reader, unless one
  // frame is larger: the rest stays in the socket, bounded itself
  // (ServerLink::kReadBuffer), so a server that sends faster than the
  // client handles is held back by the network, not kept in memory.
  static constexpr qint64 kMostAhead = 1024 * 1024;

  // The four handlers, public so that tests and the error table can drive them.
  void OnServerConnect();
  void ReadServerPackets();
  void OnServerClose();
  void OnServerError(int number, const QString &description);
  // The server stopped reading (ServerLink::outputStalled): the connection
  // is lost as when the server goes away, with an error-log entry saying why.
  void OnOutputStalled();

  ServerLink *link() const { return m_link; }

 protected:
  void customEvent(QEvent *event) override;

 Q_SIGNALS:
  // The connection is up: the online clock starts.
  void onlineClockStart();
  // A sign-up connection is up: prepare and show the sign-up window and
  // unload the private-message and room windows, before the sign-up hello.
  void signUpStarting();
  // The logged-off transition OnDisconnected(notify).
  void disconnectedState(bool notify);
  // ChatLogin.ResetLoginButton and the saved-account list enabled again.
  void loginButtonReset();
  // Automatic reconnect: unless the placeholder row is selected, the login
  // button reads "&Login" and the countdown starts again.
  void reconnectCountdownRestart();
  void reconnectCountdownStop();
  void trayImageRequested(int image);
  // A box with the critical icon and one OK button, shown with open().
  void messageBox(const QString &text, const QString &title);
  // The server closed the connection after asking for the login and before
  // the logged-in state: it refused the password it was given.
  void loginRefused();

 private:
  void readerCaughtUp();
  // How many more bytes may be taken from the socket now.
  qint64 roomAhead() const;
  void openingStep();
  // False: wait for more bytes or stop reading.
  bool handleProxyReply();
  void streamDamaged(const QString &reason);
  void noteFrame(int type, int subtype);
  void readOnLater(quint64 attempt);

  ServerLink *m_link;
  Session *m_session;
  Dispatcher *m_dispatcher;
  ErrorLog *m_log;
  std::function<LinkSettings()> m_settings;
  FrameSplitter m_splitter;
  // The rest of a read that used up its time, on a later turn: bytes
  // already buffered bring no new signal.
  bool m_readOnPosted = false;
  quint64 m_readOnAttempt = 0;
  ConnectPurpose m_purpose = ConnectPurpose::None;
  quint64 m_generation = 0;  // one per connection attempt
  bool m_tunnelPending = false;
  bool m_proxyErrorLogged = false;
  // What the server said on this connection, for how its close is taken.
  bool m_loginAsked = false;
  bool m_loggedIn = false;
  bool m_lastWasNotice = false;
};
