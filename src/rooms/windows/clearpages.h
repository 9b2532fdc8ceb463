#pragma once

#include "foundation/colorscheme.h"

class ChatView;

// A room or conversation view emptied to the blank page in the chat colour.
void ClearChatBrowser(ChatView &view, const ColorScheme &colours);
// A table's chat view emptied to the table page in `colour` (0x00BBGGRR).
void ClearGameBrowser(ChatView &view, qint64 colour);
// A room or conversation view in a new chat colour, its lines kept.
void RestyleChatBrowser(ChatView &view, const ColorScheme &colours);
