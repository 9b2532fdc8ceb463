#pragma once

#include <QString>

#include <optional>

// What the room creation dialog checks before it asks the server for a new
// room, and what it sends.
namespace rooms {

inline constexpr int kRoomNameMax = 25;
inline constexpr int kRoomTopicMax = 60;
inline constexpr int kRoomPasswordMax = 15;
inline constexpr int kRoomNameMin = 6;

struct RoomCreateInput {
  QString name;         // as typed
  bool isPass = false;  // "Password Protected:"
  QString password;     // as typed
  QString topic;        // as typed, line breaks as "\n"
};

// The first refusal that applies, in order: a missing password, a name
// with ":" or ";", a name shorter than six characters as typed, a password
// with ":" (which the wire cannot carry in this message).
std::optional<QString> CreateRoomRefusal(const RoomCreateInput &input);
// Create can be pressed once the name without its blanks has six characters.
bool CreateRoomEnabled(const QString &name);

// The fields of the creation message: the name without its blanks, the
// password only while the option is on, the topic with its line breaks as
// the wire writes them (the builder trims it).
struct RoomCreateFields {
  QString name;
  QString password;
  QString topic;
};
RoomCreateFields RoomCreateRequest(const RoomCreateInput &input);

}  // namespace rooms
