#pragma once

class Dispatcher;
class TableLobby;

// Routes the table listing (7/4) to the table list, made hidden when it is
// not loaded, and the invitations (7/16) to their prompts. `lobby` must
// outlive the dispatcher's use of it.
void registerLobbyHandlers(Dispatcher &dispatcher, TableLobby &lobby);
