/*
 * Builds the private-message window and the screenshot overlay. The window reaches the rest of the
 * program through a set of callbacks filled in here, most of which look up their target when
 * called, so it needs no knowledge of the registry. A capture asked for in a conversation comes
 * back through one of these callbacks to startCapture(), which keeps at most one overlay.
 */
#include "app/pmfamily.h"

#include "app/windowregistry.h"
#include "connection/floodmeters.h"
#include "connection/sender.h"
#include "directconnect/directenv.h"
#include "foundation/chatsettings.h"
#include "foundation/eventsounds.h"
#include "foundation/session.h"
#include "foundation/settingsstore.h"
#include "foundation/twips.h"
#include "foundation/windows/chatconfig.h"
#include "mainwindow/windows/chatmain.h"
#include "privatemessages/windows/chatpm.h"
#include "rooms/windows/chatsmile.h"

// --- private messages ---

ChatPM *PmFamily::pm() {
  return m_keeper.single(m_pm, [this] {
    ChatPM::Services s;
    Session *session = m_services.session;
    ChatSettings *settings = m_services.settings;
    Sender *sender = m_services.sender;
    s.session = session;
    s.settings = settings;
    s.sender = sender;
    s.errorLog = m_services.errorLog;
    s.chatBudget = m_windows.chatBudget();
    // Login state, nick and options are read anew at each call, so a later change reaches the link
    // without rebuilding the window. Without a session or settings they fall back to not
    // connected, an empty nick and default options.
    s.link.serverConnected = [session] { return session && session->LoggedIn; };
    s.link.SendPacket = [sender](const OutMessage &message) {
      if (sender) sender->SendPacket(message);
    };
    s.link.myNick = [session] { return session ? session->MyNick : QString(); };
    s.link.options = [settings] { return settings ? linkOptionsFrom(*settings) : LinkOptions{}; };
    // A tag of zero or less leaves the link's own default in place.
    if (session && session->PacketTag > 0) s.link.packetTag = session->PacketTag;
    s.link.downloadFolder = AppPath(QStringLiteral("downloaded"));
    ChatMain *mainWindow = m_windows.main();
    s.magnet = mainWindow->Magnet();
    s.magnetParent = mainWindow;
    EventSounds *sounds = m_services.sounds;
    s.playSound = [sounds](int soundEvent) {
      // The player from the services comes first, then the current one, looked up at each sound;
      // with neither, the event stays silent.
      if (EventSounds *player = sounds ? sounds : EventSounds::current()) player->PlayEventSound(soundEvent);
    };
    s.mainVisible = [this] { return m_windows.mainVisible(); };
    s.isBuddy = [this](const QString &nick) { return m_windows.isBuddy(nick); };
    s.startCapture = [this](const ChatCaptureRectangle::Target &target, bool minimiseFirst) {
      startCapture(target, minimiseFirst);
    };
    s.ignoreListChanged = [this] {
      if (ChatConfig *config = m_windows.loadedConfig()) config->refreshLists();
    };
    s.showSettingsPage = [this](int page) { m_windows.config()->ShowConfigPage(page); };
    s.joinRoom = [this](const QString &room) { m_windows.JoinRoom(room, RoomDirectory::JoinAsk::RoomLink); };
    // The picker opens up and to the left of the given point: at 15 twips to the pixel the shift
    // is about 383 by 193 pixels.
    s.openSmileys = [this](int slot, const QPoint &at) {
      m_windows.smileyPicker()->SetSmileTarget({SmileyAim::Owner::Private, slot, {}},
                                               at - QPoint(twips::toPixels(5750), twips::toPixels(2900)));
    };
    s.inviteToRoom = [this](const QString &nick, QWidget *owner) { m_windows.InviteUserToRoom(nick, owner); };
    auto *window = new ChatPM(s);
    if (FloodMeters *meters = m_windows.floodMeters()) meters->add(window->floodMeter());
    return window;
  });
}

ChatPM *PmFamily::loadedPM() const {
  return m_pm;
}

// --- screenshots ---

ChatCaptureRectangle *PmFamily::startCapture(ChatCaptureRectangle::Target target, bool minimiseFirst) {
  // Checked before the old overlay is deleted, so a refused request leaves a running capture
  // alone. The check also has to come before the target is moved into the new overlay.
  if (!ChatCaptureRectangle::CanStart(target)) return nullptr;
  delete m_capture.data();
  m_capture = new ChatCaptureRectangle(std::move(target));
  m_keeper.adopt(m_capture);
  m_capture->StartCapture(minimiseFirst);
  return m_capture;
}
