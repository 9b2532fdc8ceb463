#pragma once

#include "connection/inprivate.h"
#include "directconnect/noticeroute.h"

#include <QString>
#include <QStringList>

// Whether `nick` is on the ignore list, letter case ignored.
bool IsIgnored(const QString &nick, const QStringList &ignoreList);

// Where a private message (2/8) goes.
enum class TextRoute {
  Drop,    // the sender is ignored: nothing is shown or played
  Rooms,   // shown in the open rooms (sound 5); the window too when no room took it
  Window,  // the private-message window
};
TextRoute routeIncomingText(const QString &nick, const QStringList &ignoreList, bool showInRooms);

// A partner's typing report (2/19) is shown only in a window on screen and
// never for an ignored member.
bool TypingShown(const QString &nick, const QStringList &ignoreList, bool windowVisible);

// A direct-connection notice (2/17): nothing at all from an ignored member,
// whatever its code; otherwise as the direct link routes it.
NoticeRoute routePmNotice(const in::DirectNotice &notice, const QStringList &ignoreList);

// What reaches the window for one conversation.
struct IncomingPm {
  enum class Kind {
    Message,  // `text` is the member's text
    Offer,    // a direct-connection offer from `peerAddress`
    Cancel,   // an offer withdrawn or a failed attempt; `text` is the notice line
  };
  Kind kind = Kind::Message;
  QString text;
  QString peerAddress;
};

// Which way the window takes an incoming message or notice.
enum class IncomingPath {
  MarkExisting,  // the window is on screen with the partner's tab: mark it unread
  AddTab,        // on screen without one: a new unselected tab marked unread
  OpenHidden,    // the window is hidden: the conversation opens it
  Drop,          // a cancel without a conversation to show it in
  Refuse,        // no conversation, and the window is full: an error-log entry instead
};
// `full`: the window holds kMaxConversations already.
IncomingPath incomingPath(bool windowVisible, bool tabFound, bool full, IncomingPm::Kind kind);

// The error-log entry for a message or an offer from `nick` that opened no
// conversation, as the window was full: who, what, why, and what to do.
QString RefusedConversationText(const QString &nick, const IncomingPm &what);
// The box the member gets when he opens a conversation with `nick` while
// the window is full.
QString TooManyConversationsText(const QString &nick);

// How a conversation that receives a line draws the member's attention.
struct UnreadMark {
  bool flash = false;        // the window asks for attention
  bool prefix = false;       // "* " before the window caption
  bool unreadImage = false;  // the tab shows the unread picture
  bool sound = false;        // sound 5 (private_message)

  friend bool operator==(const UnreadMark &, const UnreadMark &) = default;
};
// A tab that is not selected is marked; the selected tab only when the
// window is minimised or not the active one; otherwise the line alone is
// the notice.
UnreadMark unreadMark(bool tabSelected, bool windowMinimised, bool windowActive);

// The picture of a tab whose partner reports typing: "typing" only over a
// "read" tab that is not selected.
int peerTypingImage(bool tabSelected, int image);

// The window caption with the unread prefix, added at most once, and
// without it.
QString withUnreadPrefix(const QString &caption);
QString withoutUnreadPrefix(const QString &caption);
