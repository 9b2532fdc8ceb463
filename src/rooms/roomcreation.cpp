#include "rooms/roomcreation.h"

namespace rooms {

std::optional<QString> CreateRoomRefusal(const creation::Input &input) {
  if (auto refused = creation::Refusal(
          input, {QStringLiteral("Please enter a password or un-select the password option!"),
                  QStringLiteral("Channel Name Can't Contain {:} or (;) Characters!"),
                  QStringLiteral("Channel Name must be greater then 5 Characters!")}))
    return refused;
  // The server reads the password up to the next ":", so one inside it would
  // lock the room with part of it and spill the rest into the topic.
  if (input.isPass && input.password.contains(u':'))
    return QStringLiteral("Channel Password Can't Contain {:} Characters!");
  return std::nullopt;
}

}  // namespace rooms
