#pragma once

#include "foundation/windows/noticequeue.h"

#include <QObject>

class Dispatcher;
class QMessageBox;
class Session;
class WindowRegistry;

// The handlers of the console's messages: the server's console replies,
// and the member's own address, which also runs the on-join commands when
// the sign-on of this login has not run them: the list runs once per login,
// so no room is joined twice and a later address report only shows itself.
class ConsoleHandlers : public QObject {
  Q_OBJECT
 public:
  ConsoleHandlers(WindowRegistry *windows, Session *session, QObject *parent = nullptr);

  void registerWith(Dispatcher &dispatcher);

  // The box that shows the address, while it is open; later reports wait
  // for it.
  QMessageBox *addressBox() const { return m_addresses.current(); }

 private:
  WindowRegistry *m_windows;
  Session *m_session;
  // The member most often asked for it in the console and may type on: the
  // boxes take no keystroke from there.
  NoticeQueue m_addresses;
};
