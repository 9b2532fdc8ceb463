/*
 * Hands table listings and invitations from the dispatcher to the lobby. The list window is asked
 * for anew with each listing, so no pointer to it is kept.
 */
#include "poker/windows/lobbyhandlers.h"

#include "connection/dispatcher.h"
#include "connection/inpoker.h"
#include "poker/windows/gamelist.h"
#include "poker/windows/tablelobby.h"

void registerLobbyHandlers(Dispatcher &dispatcher, TableLobby &lobby) {
  TableLobby *l = &lobby;
  dispatcher.on<in::TableListing>([l](const in::TableListing &m) { l->tableList()->FillTableList(m.rows); });
  dispatcher.on<in::TableInvitation>([l](const in::TableInvitation &m) { l->ShowTableInvitation(m); });
}
