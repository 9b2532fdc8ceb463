#include "app/roomhandlers.h"

#include "app/connectionlife.h"
#include "app/windowregistry.h"
#include "connection/dispatcher.h"
#include "connection/inrooms.h"
#include "foundation/chatsettings.h"
#include "foundation/session.h"
#include "foundation/windows/notices.h"
#include "rooms/roomlines.h"
#include "rooms/windows/chatroom.h"

RoomHandlers::RoomHandlers(const Parts &parts, QObject *parent) : QObject(parent), m_p(parts) {}

QMessageBox *RoomHandlers::addressBox() const {
  return m_address;
}

void RoomHandlers::registerWith(Dispatcher &d) {
  d.on<in::ConsoleReply>([this](const in::ConsoleReply &m) {
    if (consoleAppend) consoleAppend(m.text);
  });
  d.on<in::RoomJoined>([this](const in::RoomJoined &m) {
    ChatRoom *rooms = m_p.windows->room();
    rooms->ApplyModeratorRights();
    rooms->OpenRoomTab(m.text);
  });
  d.on<in::RoomUsers>([this](const in::RoomUsers &m) {
    if (ChatRoom *rooms = m_p.windows->loadedRoom()) rooms->SetRoomUsers(m.room, m.names);
  });
  // A line for a room without a tab still plays its sound.
  d.on<in::RoomText>([this](const in::RoomText &m) { m_p.windows->room()->ShowRoomMessage(m); });
  d.on<in::RoomRemoved>([this](const in::RoomRemoved &m) {
    ChatRoom *rooms = m_p.windows->loadedRoom();
    if (!rooms || !rooms->tabs().find(m.text)) return;
    rooms->SetRoomOff(m.text, QString::fromLatin1(roomnotice::Removed));
    rooms->ClickIt();
  });
  d.on<in::SessionOwnAddress>([this](const in::SessionOwnAddress &m) {
    if (m_p.session) m_p.session->LocalAddress = m.localAddress;
    m_address = OpenBox(QMessageBox::NoIcon, QString::fromLatin1(ConnectionLife::kBoxTitle), m.localAddress);
    // The on-join commands run once the member has closed the box.
    WhenBoxCloses(m_address, this, [this](QMessageBox::StandardButton) {
      if (!m_p.settings || m_p.settings->autojoin != 1 || m_p.settings->PerformList.isEmpty()) return;
      if (runPerformList) runPerformList(0.5);
    });
  });
}
