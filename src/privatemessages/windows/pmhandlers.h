#pragma once

#include <QString>

#include <functional>

class ChatPM;
class ChatSettings;
class Dispatcher;

// The private-message window as the server's messages reach it.
class PmWindows {
 public:
  virtual ~PmWindows() = default;
  // The window, made (hidden) when there is none.
  virtual ChatPM *pm() = 0;
  virtual ChatPM *loadedPM() const = 0;
  // Shows a private message in every open room (when the member wants them
  // there); the number of rooms that took it. Without a room window: 0.
  virtual int ShowPMInRooms(const QString &nick, const QString &text) {
    Q_UNUSED(nick);
    Q_UNUSED(text);
    return 0;
  }
};

// Routes 2/8 (private messages), 2/17 (direct-connection notices) and 2/19
// (typing reports) to the window through `windows`, which must keep
// answering while the dispatcher runs. The ignore list and the rooms
// setting are read from `settings` at each message.
void registerPmHandlers(Dispatcher &dispatcher, PmWindows &windows, const ChatSettings *settings,
                        std::function<void(int soundEvent)> playSound);
