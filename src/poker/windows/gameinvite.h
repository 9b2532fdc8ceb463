#pragma once

#include "connection/inpoker.h"
#include "rooms/windows/invitationcard.h"

class TableLobby;

// An invitation to a table. Accept joins (a protected table through a
// password prompt of its own) or says the member is already there, and
// closes either way.
class GameInvite : public InvitationCard {
  Q_OBJECT
 public:
  GameInvite(TableLobby &lobby, const in::TableInvitation &invitation, QWidget *parent = nullptr);

  const QString &table() const { return place(); }

  void Accept() override;

 private:
  TableLobby &m_lobby;
};
