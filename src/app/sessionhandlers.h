#pragma once

#include <QObject>
#include <QPointer>

class ChatLogin;
class ChatMain;
class ChatSettings;
class ChatSrvMSG;
class ChatUpdate;
class ConnectionLife;
class Dispatcher;
class ErrorLog;
class QMessageBox;
class ServerLink;
class Session;

// The handlers of the login sequence and the account's notices: the login
// prompt, the ad banner that switches to the logged-in state, sign-on with
// the account rights, the server's texts and notices.
class SessionHandlers : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    ServerLink *link = nullptr;
    ConnectionLife *life = nullptr;
    ChatLogin *login = nullptr;
    ChatMain *main = nullptr;
    ErrorLog *log = nullptr;
  };

  explicit SessionHandlers(const Parts &parts, QObject *parent = nullptr);
  ~SessionHandlers() override;

  void registerWith(Dispatcher &dispatcher);

  ChatSrvMSG *serverMessageWindow() const;
  QMessageBox *attentionBox() const { return m_attention; }

  // The server's texts: the message of the day obeys "Ignore M.O.T.D.".
  void ShowServerText(const QString &html);

 private:
  void sendLogin();
  bool registrationVisible() const;

  Parts m_p;
  QPointer<ChatSrvMSG> m_srvmsg;
  QPointer<ChatUpdate> m_update;
  QPointer<QMessageBox> m_attention;
};
