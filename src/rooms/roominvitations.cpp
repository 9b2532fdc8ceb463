/*
 * Decides what becomes of a room invitation received and of a wish to invite a nick, from the
 * arguments alone and without keeping state.
 */
#include "rooms/roominvitations.h"

RoomInvitationVerdict JudgeRoomInvitation(const QString &room, const QString &inviter,
                                          const QStringList &ignoreList, bool inRoom,
                                          const QStringList &openInvitations) {
  // The first test that holds gives the verdict, so an ignored inviter is reported as such even
  // when the room's window is open already.
  if (ignoreList.contains(inviter, Qt::CaseInsensitive)) return RoomInvitationVerdict::IgnoredInviter;
  if (inRoom) return RoomInvitationVerdict::InRoom;
  if (openInvitations.contains(room, Qt::CaseInsensitive)) return RoomInvitationVerdict::AlreadyShown;
  if (openInvitations.size() >= kMaxRoomInvitations) return RoomInvitationVerdict::TooMany;
  return RoomInvitationVerdict::Show;
}

bool IsProtectedRoomFlag(const QString &flag) {
  return flag == QLatin1String("True");
}

InvitePlan PlanInviteUser(const QString &nick, const QString &myNick, const QString &activeRooms) {
  if (nick.compare(myNick, Qt::CaseInsensitive) == 0) return {InvitePlan::Kind::Yourself, {}};
  QStringList rooms = activeRooms.split(u';');
  // The closing ";" leaves an empty piece: "A;" splits into "A" and "". Left in, it would turn one
  // room into a choice of two.
  rooms.removeAll(QString());
  if (rooms.isEmpty()) return {InvitePlan::Kind::NoRooms, {}};
  if (rooms.size() == 1) return {InvitePlan::Kind::Send, rooms};
  return {InvitePlan::Kind::Choose, rooms};
}

QString InviteSentText(const QString &nick, const QString &room) {
  return QStringLiteral("You have invited user ") + nick + QStringLiteral(" to join channel ") + room + u'.';
}
