/*
 * Connects three kinds of server message to the private-message window: texts, typing reports and
 * direct-connection notices. Each handler first asks a routing function what to do, then passes
 * the message on to the window it gets from `windows`. The handlers keep the `settings` pointer
 * and read through it at each message, so the object must outlive them; a null pointer gives an
 * empty ignore list and turns the rooms setting off.
 */
#include "privatemessages/windows/pmhandlers.h"

#include "connection/dispatcher.h"
#include "connection/inprivate.h"
#include "foundation/chatsettings.h"
#include "privatemessages/pmrouting.h"
#include "privatemessages/windows/chatpm.h"

namespace {

constexpr int kSoundMessage = 5;  // private_message

QStringList ignoreListOf(const ChatSettings *settings) {
  return settings ? settings->IgnoreList : QStringList();
}

}  // namespace

void registerPmHandlers(Dispatcher &d, PmWindows &windows, const ChatSettings *settings,
                        std::function<void(int soundEvent)> playSound) {
  PmWindows *w = &windows;
  d.on<in::PmText>([w, settings, playSound](const in::PmText &m) {
    const bool inRooms = settings && settings->ignorepms == 1;
    switch (routeIncomingText(m.nick, ignoreListOf(settings), inRooms)) {
      case TextRoute::Drop:
        return;
      case TextRoute::Rooms: {
        // When no room took the text (0), control goes on to the window below, so the message
        // still shows somewhere; the sound has been asked for by then.
        const int rooms = w->ShowPMInRooms(m.nick, m.text);
        if (playSound) playSound(kSoundMessage);
        if (rooms > 0) return;
        break;
      }
      case TextRoute::Window:
        break;
    }
    w->pm()->HandleIncomingPM(m.nick, {IncomingPm::Kind::Message, m.text, {}});
  });
  d.on<in::PmTyping>([w, settings](const in::PmTyping &m) {
    // A typing report never makes the window: without a loaded one it is dropped, and the null
    // test must come before isVisible().
    ChatPM *pm = w->loadedPM();
    if (!pm || !TypingShown(m.nick, ignoreListOf(settings), pm->isVisible())) return;
    pm->ShowPeerTyping(m.nick, m.statusText());
  });
  d.on<in::DirectNotice>([w, settings](const in::DirectNotice &m) -> StepResult {
    const NoticeRoute route = routePmNotice(m, ignoreListOf(settings));
    if (route.action == NoticeRoute::Action::None) return std::nullopt;
    // Only an offer may open the window; the other notices concern
    // conversations that are open already.
    ChatPM *pm = route.action == NoticeRoute::Action::Offer ? w->pm() : w->loadedPM();
    return pm ? pm->HandleLinkNotice(route) : std::nullopt;
  });
}
