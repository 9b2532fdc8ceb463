#pragma once

#include "connection/outmessage.h"

#include "foundation/windows/noticequeue.h"

#include <QObject>

class ChatSettings;
class ConnectionLife;
class Dispatcher;
class ErrorLog;
class QMessageBox;
class Sender;
class Session;
class WindowRegistry;

// The handlers of the login sequence and the account's notices: the login
// prompt, the ad banner that switches to the logged-in state, sign-on with
// the account rights, the server's texts and notices.
class SessionHandlers : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    ConnectionLife *life = nullptr;
    WindowRegistry *windows = nullptr;
    ErrorLog *log = nullptr;
  };

  explicit SessionHandlers(const Parts &parts, QObject *parent = nullptr);
  ~SessionHandlers() override;

  void registerWith(Dispatcher &dispatcher);

  QMessageBox *attentionBox() const { return m_attention.current(); }
  NoticeQueue &successBoxes() { return m_success; }
  NoticeQueue &attentionBoxes() { return m_attention; }

  // The server's texts: the message of the day obeys "Ignore M.O.T.D.".
  void ShowServerText(const QString &html);

 private:
  void sendLogin();
  bool send(const OutMessage &message);

  Parts m_p;
  NoticeQueue m_success;
  NoticeQueue m_attention;
};
