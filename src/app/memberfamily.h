#pragma once

#include "app/windowfamily.h"
#include "mainwindow/windows/chatprofile.h"

#include <QHash>
#include <QPointer>
#include <QString>

class ChatBuddy;
class ChatBuddylistTooltip;
class ChatMail;
class ChatNewAway;
class ChatSearch;
class ChatUpdateProfile;

// The member services: the service mail, the member search, the profiles,
// the away messages and the buddy editor.
class MemberFamily : public WindowFamily {
 public:
  MemberFamily(WindowRegistry &windows, WindowKeeper &keeper) : WindowFamily(windows, keeper) {}

  // The service mail, from the first login on; closing only hides it.
  ChatMail *mail();
  ChatMail *loadedMail() const;
  // The member search; closing destroys it.
  ChatSearch *search();
  ChatSearch *loadedSearch() const;
  // The profile window of `nick`, letter case ignored; a new one starts as
  // `start` says. Several members' profiles are open at once.
  ChatProfile *profile(const QString &nick, ChatProfile::Start start = ChatProfile::Start::Viewer);
  ChatProfile *loadedProfile(const QString &nick) const;
  int openProfileCount() const;
  // Shows `html` as the profile of `nick`: in its open window, or a new one.
  void ShowProfile(const QString &nick, const QString &html,
                   ChatProfile::Start start = ChatProfile::Start::Viewer);
  ChatUpdateProfile *updateProfile();
  ChatUpdateProfile *loadedUpdateProfile() const;
  // The new-away-message window, over the main window; closing destroys it.
  ChatNewAway *newAway();
  ChatNewAway *loadedNewAway() const;
  // As the settings window or the main window's menu opens it, unless it is
  // on screen already.
  void openNewAway(bool fromSettings);
  // The buddy editor; it shows the main window's buddy list.
  ChatBuddy *buddyEditor();
  ChatBuddy *loadedBuddyEditor() const;
  // The buddy list's tooltip, made on first use.
  ChatBuddylistTooltip *buddyTooltip();

 private:
  QPointer<ChatMail> m_mail;
  QPointer<ChatSearch> m_search;
  QPointer<ChatUpdateProfile> m_updateProfile;
  QPointer<ChatNewAway> m_newAway;
  QHash<QString, QPointer<ChatProfile>> m_profiles;  // by lower-cased nick
  QPointer<ChatBuddy> m_buddyEditor;
  QPointer<ChatBuddylistTooltip> m_buddyTooltip;
};
