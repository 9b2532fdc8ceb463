/*
 * Puts a blank or table page into a chat view: the two clears go through showPage, which forgets
 * the lines, while the restyle goes through rerender, which lays the kept ones out again.
 */
#include "rooms/windows/clearpages.h"

#include "foundation/windows/themecolor.h"
#include "rooms/chatline.h"
#include "rooms/windows/chatview.h"

namespace {

// A system colour stands for the palette colour it names.
qint64 chatBack(const ColorScheme &colours) {
  return ThemeValue(ThemeColor(colours.ChatBackColor));
}

}  // namespace

void ClearChatBrowser(ChatView &view, const ColorScheme &colours) {
  view.showPage(BlankViewPage(chatBack(colours)));
}

void ClearGameBrowser(ChatView &view, qint64 colour) {
  view.showPage(GameViewPage(colour));
}

void RestyleChatBrowser(ChatView &view, const ColorScheme &colours) {
  view.rerender(BlankViewPage(chatBack(colours)));
}
