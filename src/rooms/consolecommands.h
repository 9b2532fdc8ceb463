#pragma once

#include "connection/outmessage.h"
#include "rooms/inputhistory.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class JoinRequests;
class Sender;

// What the console needs of the room window; the room window implements it.
class ConsoleRooms {
 public:
  virtual ~ConsoleRooms() = default;
  // A tab captioned `room` (letter case ignored), whatever the room's state.
  virtual bool HasRoomTab(const QString &room) const = 0;
  // Such a tab whose room has users (not cut off).
  virtual bool IsInRoom(const QString &room) const = 0;
  // The captions of the tabs that hold a room, in tab order.
  virtual QStringList InviteRooms() const = 0;
  // The member is in `room` already: the room window is restored, shown
  // and focused, the box "You are already located in: <room>!" opens, and
  // the room's tab is selected once it closes.
  virtual void ShowAlreadyInRoom(const QString &room) = 0;
};

// The console's lines: what the Send button does with the input line, and
// what a perform command does when run without the member.
class ConsoleCommands {
 public:
  struct Hooks {
    Sender *sender = nullptr;
    // The room window, when there is one.
    std::function<ConsoleRooms *()> rooms;
    // A line for the console's output.
    std::function<void(const QString &text)> append;
    std::function<QString()> myNick;
    std::function<void()> enableGameMenu;
    // Several rooms to choose from for an invitation.
    std::function<void(const QString &nick, const QStringList &rooms)> pickInviteRoom;
    // The joins the member asked for: "/join" typed, not a perform command.
    JoinRequests *joins = nullptr;
    // Whether the server can be talked to; none: always.
    std::function<bool()> linkUp = {};
  };

  // What the input line holds afterwards.
  enum class Input {
    Keep,   // unchanged
    Reset,  // "/" with the caret at its end
    Clear,  // "/", and the output is emptied
  };

  explicit ConsoleCommands(Hooks hooks) : m_hooks(std::move(hooks)) {}

  // The Send button with the input line's text. While the link is down a
  // line for the server is refused aloud: the output says so, and Up
  // brings it back (history()).
  Input Send(const QString &line);
  // A line run silently (a perform command): a join of a room that has a
  // tab is dropped; no local command; nothing printed.
  void Perform(const QString &line);

  static constexpr const char *kGameMenuCommand = "/wqkdt";

  // The lines refused, for Up and Down.
  InputHistory &history() { return m_history; }

 private:
  ConsoleRooms *rooms() const;
  void send(const OutMessage &message) const;
  void invite(const QString &nick);

  Hooks m_hooks;
  InputHistory m_history;
};

// "/join " as its first six characters, letter case ignored: the room, kept
// as typed; otherwise nothing.
std::optional<QString> ConsoleJoinRoom(const QString &line);
