#pragma once

#include <QString>
#include <QStringList>

// Invitations into chat rooms: whether one received opens a window, and
// what inviting a member into one of the member's own rooms does.
inline constexpr int kMaxRoomInvitations = 3;

enum class RoomInvitationVerdict {
  Show,
  IgnoredInviter,  // the inviter is on the member's ignore list
  InRoom,          // the member is in the room already
  AlreadyShown,    // a window for that room is open
  TooMany,         // three windows are open
};

// `openInvitations`: the rooms of the invitation windows open now. Rooms
// and nicks are compared ignoring case.
RoomInvitationVerdict JudgeRoomInvitation(const QString &room, const QString &inviter,
                                          const QStringList &ignoreList, bool inRoom,
                                          const QStringList &openInvitations);

// Only the exact flag marks a room with a password.
bool IsProtectedRoomFlag(const QString &flag);

struct InvitePlan {
  enum class Kind {
    Yourself,  // "You cannot invite yourself.."
    NoRooms,   // "No active channels present..."
    Send,      // the one live room: sent at once
    Choose,    // several: the member picks one
  };
  Kind kind = Kind::NoRooms;
  QStringList rooms;  // Send: the one room; Choose: all, in tab order
};
// `activeRooms`: each live room followed by ";", in tab order.
InvitePlan PlanInviteUser(const QString &nick, const QString &myNick, const QString &activeRooms);

QString InviteSentText(const QString &nick, const QString &room);
