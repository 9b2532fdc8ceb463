#include "app/roomhandlers.h"

#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/inrooms.h"
#include "rooms/roomlines.h"
#include "rooms/windows/chatjoin.h"
#include "rooms/windows/chatroom.h"

#include <QLineEdit>

RoomHandlers::RoomHandlers(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts) {}

void RoomHandlers::registerWith(Dispatcher &d) {
  // Filled whether or not the list is on screen: a hidden one loads unseen.
  d.on<in::RoomListing>([this](const in::RoomListing &m) { m_p.windows->roomList()->FillRoomList(m); });
  d.on<in::RoomJoined>([this](const in::RoomJoined &m) -> StepResult {
    // The answer to the member's own request comes forward while the
    // member's keys wait for it; a join the server or the program made by
    // itself, or one the member typed on past, opens quietly.
    JoinTypeAhead &keys = m_p.windows->joinTypeAhead();
    const JoinTypeAhead::Entry entry = keys.entry(JoinPlace::Room, m.text, JoinTypeAhead::Entry::Quiet);
    ChatRoom *rooms = m_p.windows->room();
    if (rooms->tabs().full() && !rooms->tabs().find(m.text)) {
      keys.missed(JoinPlace::Room, m.text, JoinTypeAhead::Miss::CannotOpen);
      return Failure::overflow(roomstatus::RoomRefusedText(m.text));
    }
    rooms->ApplyModeratorRights();
    rooms->OpenRoomTab(m.text, entry == JoinTypeAhead::Entry::Forward ? ChatRoom::Opening::Forward
                                                                      : ChatRoom::Opening::Quiet);
    if (const std::optional<int> at = rooms->tabs().find(m.text))
      keys.entered(JoinPlace::Room, m.text, rooms->input(rooms->tabs().at(*at).index));
    return std::nullopt;
  });
  d.on<in::RoomUsers>([this](const in::RoomUsers &m) -> StepResult {
    ChatRoom *rooms = m_p.windows->loadedRoom();
    if (!rooms) return std::nullopt;
    return Failure::keptOut(rooms->SetRoomUsers(m.room, m.names),
                            [&m](int count) { return roomstatus::UsersLeftOutText(m.room, count); });
  });
  // A line for a room without a tab still plays its sound.
  d.on<in::RoomText>([this](const in::RoomText &m) { m_p.windows->room()->ShowRoomMessage(m); });
  // Nothing is answered: a dropped invitation leaves no trace.
  d.on<in::RoomInvitation>([this](const in::RoomInvitation &m) { m_p.windows->ShowRoomInvitation(m); });
  d.on<in::RoomRemoved>([this](const in::RoomRemoved &m) {
    ChatRoom *rooms = m_p.windows->loadedRoom();
    if (!rooms || !rooms->tabs().find(m.text)) return;
    rooms->SetRoomOff(m.text, QString::fromLatin1(roomnotice::Removed));
    rooms->ClickIt();
  });
}
