#pragma once

#include "app/connectionlife.h"
#include "app/consolehandlers.h"
#include "app/memberhandlers.h"
#include "app/roomhandlers.h"
#include "app/sessionhandlers.h"
#include "connection/dispatcher.h"
#include "connection/floodmeters.h"
#include "connection/keepalive.h"
#include "connection/serverconnection.h"
#include "connection/serverlink.h"

#include <QTimer>

#include <memory>

class ChatSettings;
class ErrorLog;
class ChatMain;
class QMessageBox;
class SecretStore;
class Session;
class WindowRegistry;

// The server connection as the program runs it: the link, the dispatcher,
// the socket's handlers, the keep-alive, the saved passwords' store, and
// the session life and handlers wired to the windows.
class ConnectionParts {
 public:
  // Without a secret store the desktop keyring is used.
  ConnectionParts(Session *session, ErrorLog *log, ChatSettings *settings, SecretStore *secrets = nullptr);
  ~ConnectionParts();

  // Wires the life, the handlers and every signal between them and the
  // windows, which the registry finds or makes.
  void wire(WindowRegistry &windows);

  SecretStore *secrets() const { return m_secrets; }
  // The last box of a connection error, while it is open.
  QMessageBox *errorBox() const;

  ServerLink link;
  Dispatcher dispatcher;
  ServerConnection connection;
  KeepAlive keepAlive;
  // The rate meters of the open room and private-message windows: up
  // with each message sent, down once a second, emptied at a new limit.
  FloodMeters floodMeters;
  QTimer floodDrain;
  std::unique_ptr<ConnectionLife> life;
  std::unique_ptr<SessionHandlers> handlers;
  std::unique_ptr<MemberHandlers> members;
  std::unique_ptr<RoomHandlers> rooms;
  std::unique_ptr<ConsoleHandlers> console;

 private:
  void wireAccounts(WindowRegistry &windows);
  // The main window's part, once it is made.
  void wireMain(WindowRegistry &windows, ChatMain *main);

  Session *m_session;
  ErrorLog *m_log;
  ChatSettings *m_settings;
  std::unique_ptr<SecretStore> m_ownSecrets;
  SecretStore *m_secrets;
  std::unique_ptr<QObject> m_boxes;  // parent of the open error boxes' tracker
};
