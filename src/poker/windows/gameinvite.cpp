#include "poker/windows/gameinvite.h"

#include "connection/outpoker.h"
#include "foundation/windows/keyboardhandover.h"
#include "poker/windows/tablelobby.h"

namespace {

InvitationCard::Look look() {
  return {QStringLiteral("GameInvite"), QStringLiteral("Game Invitation."),
          QStringLiteral("Has invited you to join table:"),
          QStringLiteral("Note: Table is Password Protected.."), QSize(280, 170)};
}

}  // namespace

// Only the exact flag marks a protected table.
GameInvite::GameInvite(TableLobby &lobby, const in::TableInvitation &invitation, QWidget *parent)
    : InvitationCard(look(), lobby.services().settings, invitation.table, invitation.inviter,
                     invitation.protectedFlag, invitation.isProtected(), parent),
      m_lobby(lobby) {}

void GameInvite::Accept() {
  if (m_lobby.IsAtTable(table())) {
    m_lobby.RefuseAlreadyAtTable(table());
  } else if (flag() == QLatin1String("True")) {
    // The member types the password; the flag is never sent as one.
    m_lobby.AskTablePassword(table(), true);
  } else {
    m_lobby.joinAsked(table(), this);
    m_lobby.send(out::TableJoin(table()));
    // The invitation keeps the keyboard until the table's window takes it:
    // a window asked for it meanwhile loses keys in the window manager's move.
    CloseOnceKeyboardMoves(this);
    return;
  }
  close();
}
