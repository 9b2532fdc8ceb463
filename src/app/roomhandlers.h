#pragma once

#include <QObject>

class ChatSettings;
class Dispatcher;
class Session;
class WindowRegistry;

// The handlers of the room messages: a join confirmed, a room's users, a
// line said in a room and a removal from a room. Each finds or makes the
// room window through the registry. (The flood limit goes to the meters in
// ConnectionParts; the console's replies and the member's address to the
// console's handlers.)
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

 private:
  Parts m_p;
};
