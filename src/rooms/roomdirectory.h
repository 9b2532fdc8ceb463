#pragma once

#include <QString>

// What other windows ask of the rooms the member is in: the private-message
// window (a room link, an invitation, messages shown in the rooms), the
// console, the room list and the invitations.
class RoomDirectory {
 public:
  // How a join of a room the member is already in is answered.
  enum class JoinAsk {
    // Room links and "/join ": "You are already located in channel: ".
    RoomLink,
    // The room list, an accepted invitation, the console: the room window
    // comes forward first, then "You are already located in: ".
    Window,
    // The on-join commands: any tab of the room, even one cut off (its
    // rejoin timer takes care of it), holds the request back; no box.
    Silent,
  };

  virtual ~RoomDirectory() = default;

  // A tab of the room with at least one user in its list.
  virtual bool IsInRoom(const QString &room) = 0;
  // Asks the server to join; a room already joined shows its tab instead.
  virtual void JoinRoom(const QString &room, JoinAsk ask) = 0;
  // Every joined room with users, each followed by ";"; empty when none.
  virtual QString ListActiveRooms() = 0;
  // A private message shown in every room tab, "on" or "off": the number
  // of tabs that took it (the caller plays the sound, and opens a
  // conversation when none did).
  virtual int ShowPMInRooms(const QString &nick, const QString &text) = 0;
};
