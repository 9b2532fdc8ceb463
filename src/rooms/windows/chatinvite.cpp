#include "rooms/windows/chatinvite.h"

#include "connection/inrooms.h"
#include "connection/outrooms.h"
#include "connection/sender.h"
#include "foundation/twips.h"
#include "foundation/windows/keyboardhandover.h"
#include "rooms/joinrequests.h"
#include "rooms/roominvitations.h"

namespace {

InvitationCard::Look look() {
  return {QStringLiteral("ChatInvite"), QStringLiteral("Chat Invitation."),
          QStringLiteral("Has invited you to join channel:"),
          QStringLiteral("Note: Channel is Password Protected.."),
          QSize(twips::toPixels(3750), twips::toPixels(2160))};
}

}  // namespace

ChatInvite::ChatInvite(const Services &services, const in::RoomInvitation &invitation, QWidget *parent)
    : InvitationCard(look(), services.settings, invitation.room, invitation.inviter, invitation.protectedFlag,
                     IsProtectedRoomFlag(invitation.protectedFlag), parent),
      m_s(services) {}

void ChatInvite::Accept() {
  if (m_s.isInRoom && m_s.isInRoom(room())) {
    // The invitation stays for the member to close.
    if (m_s.showAlreadyInRoom) m_s.showAlreadyInRoom(room());
    return;
  }
  if (IsProtectedRoomFlag(flag())) {
    // The member types the password; the invitation sends nothing itself.
    if (m_s.askPassword) m_s.askPassword(room());
  } else if (m_s.sender) {
    if (m_s.joins) m_s.joins->asked(room(), this);
    m_s.sender->SendPacket(out::RoomJoin(room()));
    // The invitation keeps the keyboard until the room's window takes it.
    CloseOnceKeyboardMoves(this);
    return;
  }
  close();
}
