#pragma once

#include "rooms/creationrules.h"

#include <QString>

#include <optional>

// What the room creation dialog checks before it asks the server for a new
// room.
namespace rooms {

inline constexpr int kRoomNameMax = 25;
inline constexpr int kRoomTopicMax = 60;
inline constexpr int kRoomPasswordMax = 15;

// The refusals of creation::Refusal in the room dialog's words, then a
// password with ":" (which the wire cannot carry in this message).
std::optional<QString> CreateRoomRefusal(const creation::Input &input);

}  // namespace rooms
