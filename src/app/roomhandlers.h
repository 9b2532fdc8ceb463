#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ChatSettings;
class Dispatcher;
class QMessageBox;
class Session;
class WindowRegistry;

// The handlers of the room messages: a join confirmed, a room's users, a
// line said in a room, a removal from a room, the member's own address and
// the console's replies. Each finds or makes its window through the
// registry. (The flood limit goes to the meters, in ConnectionParts.)
class RoomHandlers : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    Session *session = nullptr;
    ChatSettings *settings = nullptr;
    WindowRegistry *windows = nullptr;
  };

  explicit RoomHandlers(const Parts &parts, QObject *parent = nullptr);

  void registerWith(Dispatcher &dispatcher);

  // The console's services (empty until the program has a console): one
  // reply line, and the member's on-join commands with a pause in seconds
  // after each.
  std::function<void(const QString &line)> consoleAppend;
  std::function<void(double pauseSeconds)> runPerformList;

  // The box that shows the member's own address, while it is open.
  QMessageBox *addressBox() const;

 private:
  Parts m_p;
  QPointer<QMessageBox> m_address;
};
