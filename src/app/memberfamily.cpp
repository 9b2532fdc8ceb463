/*
 * Makes the member windows on demand and wires their signals to the rest of the program. The
 * single windows go through the keeper's single(), which pairs a tracked pointer with a function
 * that builds the window; profiles are kept in a hash by nick instead. The loaded... getters only
 * look, so a caller can ask about a window without making one. Signal handlers fetch other windows
 * through the registry when they run, not when they are connected.
 */
#include "app/memberfamily.h"

#include "app/windowregistry.h"
#include "foundation/session.h"
#include "foundation/windows/chatconfig.h"
#include "mainwindow/windows/chatbuddy.h"
#include "mainwindow/windows/chatbuddylisttooltip.h"
#include "mainwindow/windows/chatmail.h"
#include "mainwindow/windows/chatmain.h"
#include "mainwindow/windows/chatnewaway.h"
#include "mainwindow/windows/chatsearch.h"
#include "mainwindow/windows/chatupdateprofile.h"

#include <QUrl>

#include <algorithm>

ChatMail *MemberFamily::mail() {
  return m_keeper.single(m_mail, [this] {
    auto *window = new ChatMail(m_services.settings, m_services.sender);
    connect(window, &ChatMail::mailCountChanged, this,
            [this](int count) { m_windows.main()->ShowMailCount(count); });
    return window;
  });
}

ChatMail *MemberFamily::loadedMail() const {
  return m_mail;
}

ChatSearch *MemberFamily::search() {
  return m_keeper.single(m_search, [this] {
    auto *window = new ChatSearch(m_services.settings, m_services.sender,
                                  [this](const QString &nick) { return m_windows.isBuddy(nick); });
    // A contact request from the search goes through mail(), so it also works when no mail window
    // has been made yet.
    connect(window, &ChatSearch::mailToRequested, this,
            [this](const QString &nick) { mail()->ComposeTo(nick, QStringLiteral("Search Contact")); });
    return window;
  });
}

ChatSearch *MemberFamily::loadedSearch() const {
  return m_search;
}

// The start mode counts only when a window is made; an open profile keeps the mode it began with.
// Entries of destroyed windows are dropped before the slot is taken, because removing them
// afterwards could take away the slot the reference points to.
ChatProfile *MemberFamily::profile(const QString &nick, ChatProfile::Start start) {
  if (!loadedProfile(nick)) m_profiles.removeIf([](const auto &entry) { return entry.value().isNull(); });
  QPointer<ChatProfile> &slot = m_profiles[nick.toLower()];
  if (!slot) {
    slot = new ChatProfile(nick, start, m_services.settings);
    connect(slot, &ChatProfile::radioRequested, this,
            [this](const QUrl &stream) { m_windows.PlayRadioStream(stream); });
    m_keeper.keep(slot.data());
  }
  return slot;
}

ChatProfile *MemberFamily::loadedProfile(const QString &nick) const {
  return m_profiles.value(nick.toLower());
}

// The hash may still hold entries whose window is gone, so its size is no measure: three entries
// with one window destroyed count as 2.
int MemberFamily::openProfileCount() const {
  return static_cast<int>(std::count_if(m_profiles.cbegin(), m_profiles.cend(),
                                        [](const QPointer<ChatProfile> &p) { return !p.isNull(); }));
}

void MemberFamily::ShowProfile(const QString &nick, const QString &html, ChatProfile::Start start) {
  // Asked before profile(), which would make the window and so hide the difference. An open window
  // gets the new page without being shown again.
  const bool open = loadedProfile(nick) != nullptr;
  ChatProfile *window = profile(nick, start);
  if (!open) window->show();
  window->ShowProfile(html);
}

ChatUpdateProfile *MemberFamily::updateProfile() {
  return m_keeper.single(m_updateProfile, [this] {
    auto *window = new ChatUpdateProfile(m_services.settings, m_services.sender);
    connect(window, &ChatUpdateProfile::previewRequested, this, [this](const QString &html) {
      ShowProfile(m_services.session ? m_services.session->MyNick : QString(), html,
                  ChatProfile::Start::Preview);
    });
    return window;
  });
}

ChatUpdateProfile *MemberFamily::loadedUpdateProfile() const {
  return m_updateProfile;
}

ChatNewAway *MemberFamily::newAway() {
  return m_keeper.single(m_newAway, [this] {
    auto *window = new ChatNewAway(m_services.settings, m_services.sender, m_windows.main());
    // The settings window lists the away messages too; it is refreshed only if it exists, not made
    // for this.
    connect(window, &ChatNewAway::awayMessagesChanged, this, [this] {
      if (ChatConfig *config = m_windows.loadedConfig()) config->refreshLists();
    });
    return window;
  });
}

ChatNewAway *MemberFamily::loadedNewAway() const {
  return m_newAway;
}

void MemberFamily::openNewAway(bool fromSettings) {
  if (m_newAway && m_newAway->isVisible()) return;
  if (fromSettings)
    newAway()->OpenFromSettings();
  else
    newAway()->OpenModal();
}

ChatBuddy *MemberFamily::buddyEditor() {
  return m_keeper.single(m_buddyEditor, [this] {
    // The editor works on the main window's own list through this pointer, not on a copy, so the
    // list must outlive the editor.
    auto *editor = new ChatBuddy(&m_windows.main()->buddies(), m_services.session, m_services.settings);
    editor->setSender(m_services.sender);
    return editor;
  });
}

ChatBuddy *MemberFamily::loadedBuddyEditor() const {
  return m_buddyEditor;
}

ChatBuddylistTooltip *MemberFamily::buddyTooltip() {
  return m_keeper.single(m_buddyTooltip, [this] { return new ChatBuddylistTooltip(m_services.settings); });
}
