#pragma once

#include "rooms/windows/invitationcard.h"

#include <functional>

class JoinRequests;
class Sender;
namespace in {
struct RoomInvitation;
}

// An invitation into a room. Accept joins (a protected room through a
// password prompt of its own); when the member is already there it says so
// and stays open.
class ChatInvite : public InvitationCard {
  Q_OBJECT
 public:
  struct Services {
    ChatSettings *settings = nullptr;
    Sender *sender = nullptr;
    // Joined and live.
    std::function<bool(const QString &room)> isInRoom;
    // The room window forward, "You are already located in: ", then the
    // room's tab.
    std::function<void(const QString &room)> showAlreadyInRoom;
    // A password prompt of its own for the room, which sends the join.
    std::function<void(const QString &room)> askPassword;
    // The joins the member asked for.
    JoinRequests *joins = nullptr;
  };

  ChatInvite(const Services &services, const in::RoomInvitation &invitation, QWidget *parent = nullptr);

  const QString &room() const { return place(); }

  void Accept() override;

 private:
  Services m_s;
};
