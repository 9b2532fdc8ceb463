#include "rooms/roomcreation.h"

#include "connection/wirefields.h"

namespace rooms {

std::optional<QString> CreateRoomRefusal(const RoomCreateInput &input) {
  if (input.isPass && input.password.isEmpty())
    return QStringLiteral("Please enter a password or un-select the password option!");
  if (input.name.contains(u':') || input.name.contains(u';'))
    return QStringLiteral("Channel Name Can't Contain {:} or (;) Characters!");
  if (input.name.size() < kRoomNameMin)
    return QStringLiteral("Channel Name must be greater then 5 Characters!");
  // The server reads the password up to the next ":", so one inside it would
  // lock the room with part of it and spill the rest into the topic.
  if (input.isPass && input.password.contains(u':'))
    return QStringLiteral("Channel Password Can't Contain {:} Characters!");
  return std::nullopt;
}

bool CreateRoomEnabled(const QString &name) {
  return wire::trimSpacesText(name).size() >= kRoomNameMin;
}

RoomCreateFields RoomCreateRequest(const RoomCreateInput &input) {
  // A password typed and then switched off must not lock the room.
  return {wire::trimSpacesText(input.name), input.isPass ? input.password : QString(),
          wire::crlfLineBreaks(input.topic)};
}

}  // namespace rooms
