/*
 * Gives the catalogue name of a message from its direction and number pair, and cuts payloads into
 * fields. The names sit in two constant tables, one per direction, which name searches from the
 * top; split keeps no state and works on its own.
 */
#include "protocol.h"

namespace msg {

namespace {

// The name points at a string literal, which lives as long as the program, so name can hand it out
// and nobody has to free it.
struct Named {
  Id id;
  const char *name;
};

// Kept in step with namespace in by hand. An Id added there but not here still works as a
// constant, but name gives "?" for it.
constexpr Named kFromClient[] = {
    {in::SessionLogin, "SessionLogin"},
    {in::AccountFormatNick, "AccountFormatNick"},
    {in::AccountChangePassword, "AccountChangePassword"},
    {in::SessionHello, "SessionHello"},
    {in::SessionAdAck, "SessionAdAck"},
    {in::SessionSignUpHello, "SessionSignUpHello"},
    {in::AccountUpdateDetails, "AccountUpdateDetails"},
    {in::AccountGetDetails, "AccountGetDetails"},
    {in::RoomLeaveAll, "RoomLeaveAll"},
    {in::SessionPong, "SessionPong"},
    {in::MailGetInbox, "MailGetInbox"},
    {in::MailPost, "MailPost"},
    {in::MailDelete, "MailDelete"},
    {in::SessionCommand, "SessionCommand"},
    {in::RoomGetList, "RoomGetList"},
    {in::RoomInvite, "RoomInvite"},
    {in::RoomJoin, "RoomJoin"},
    {in::RoomCreate, "RoomCreate"},
    {in::RoomLeave, "RoomLeave"},
    {in::RoomSay, "RoomSay"},
    {in::PmSend, "PmSend"},
    {in::UserLocate, "UserLocate"},
    {in::ProfileSave, "ProfileSave"},
    {in::ProfileGet, "ProfileGet"},
    {in::BuddySaveList, "BuddySaveList"},
    {in::BuddyAdd, "BuddyAdd"},
    {in::DirectSignal, "DirectSignal"},
    {in::PmSendTyping, "PmSendTyping"},
    {in::RegisterSubmit, "RegisterSubmit"},
    {in::SearchMembers, "SearchMembers"},
    {in::TableCreate, "TableCreate"},
    {in::TableJoin, "TableJoin"},
    {in::TableLeave, "TableLeave"},
    {in::TableGetList, "TableGetList"},
    {in::TableSay, "TableSay"},
    {in::TableAct, "TableAct"},
    {in::TableAskCash, "TableAskCash"},
    {in::TableSitOut, "TableSitOut"},
    {in::TableInvite, "TableInvite"},
};

// Separate from the table above because the same pair means different things each way: {7, 6} is
// TableAct from a client and TableDealt to one.
constexpr Named kToClient[] = {
    {out::SessionNickConfirmed, "SessionNickConfirmed"},
    {out::SessionMotd, "SessionMotd"},
    {out::SessionOnlineCount, "SessionOnlineCount"},
    {out::SessionLoginPrompt, "SessionLoginPrompt"},
    {out::SessionAdBanner, "SessionAdBanner"},
    {out::SessionSignedOn, "SessionSignedOn"},
    {out::SessionNotice, "SessionNotice"},
    {out::AccountStoredPassword, "AccountStoredPassword"},
    {out::SessionPing, "SessionPing"},
    {out::MailInboxList, "MailInboxList"},
    {out::MailSent, "MailSent"},
    {out::AccountScore, "AccountScore"},
    {out::MailArrived, "MailArrived"},
    {out::MailInboxPruned, "MailInboxPruned"},
    {out::MailComposeFailed, "MailComposeFailed"},
    {out::AccountDetails, "AccountDetails"},
    {out::AccountDetailsSaved, "AccountDetailsSaved"},
    {out::ConsoleReply, "ConsoleReply"},
    {out::RoomListing, "RoomListing"},
    {out::RoomInvitation, "RoomInvitation"},
    {out::RoomJoined, "RoomJoined"},
    {out::RoomUsers, "RoomUsers"},
    {out::RoomText, "RoomText"},
    {out::PmText, "PmText"},
    {out::UserLocation, "UserLocation"},
    {out::ProfileOwnText, "ProfileOwnText"},
    {out::ProfileContent, "ProfileContent"},
    {out::BuddyRoster, "BuddyRoster"},
    {out::BuddyStatusChanged, "BuddyStatusChanged"},
    {out::SessionOwnAddress, "SessionOwnAddress"},
    {out::AwayChanged, "AwayChanged"},
    {out::FloodLimitUpdate, "FloodLimitUpdate"},
    {out::DirectNotice, "DirectNotice"},
    {out::PmTyping, "PmTyping"},
    {out::RoomRemoved, "RoomRemoved"},
    {out::RegisterNickUnknown, "RegisterNickUnknown"},
    {out::RegisterFailed, "RegisterFailed"},
    {out::RegisterSucceeded, "RegisterSucceeded"},
    {out::NoticeSuccess, "NoticeSuccess"},
    {out::NoticeError, "NoticeError"},
    {out::NoticeAttention, "NoticeAttention"},
    {out::SearchResultList, "SearchResultList"},
    {out::TableOpened, "TableOpened"},
    {out::TableSeatUpdate, "TableSeatUpdate"},
    {out::TableSeatsRefresh, "TableSeatsRefresh"},
    {out::TableListing, "TableListing"},
    {out::TableText, "TableText"},
    {out::TableDealt, "TableDealt"},
    {out::TableBoard, "TableBoard"},
    {out::TablePot, "TablePot"},
    {out::TableBetShown, "TableBetShown"},
    {out::TableFolded, "TableFolded"},
    {out::TableNewHand, "TableNewHand"},
    {out::TableTurn, "TableTurn"},
    {out::TableCash, "TableCash"},
    {out::TableWinner, "TableWinner"},
    {out::TableOutOfCash, "TableOutOfCash"},
    {out::TableInvitation, "TableInvitation"},
};

}  // namespace

const char *name(Direction direction, int type, int subtype) {
  const Id id{type, subtype};
  if (direction == Direction::FromClient) {
    // A plain walk that stops at the first match, so if a pair were listed twice, the later entry
    // would never be found.
    for (const Named &n : kFromClient)
      if (n.id == id) return n.name;
  } else {
    for (const Named &n : kToClient)
      if (n.id == id) return n.name;
  }
  // Not null, so the result can be printed without a check.
  return "?";
}

QList<QString> split(const QString &text, QChar sep, int limit) {
  QList<QString> fields;
  // Without this an empty text would give one empty field, since the append after the loop always
  // runs.
  if (text.isEmpty()) return fields;
  qsizetype start = 0;
  // With limit 2, "a:b:c" cut at ':' gives "a" after one pass; then one field is no longer below
  // limit - 1, and the rest, "b:c", becomes the last field. A limit of 1 gives the whole text as
  // one field, and 0 does the same.
  while (limit < 0 || fields.size() < limit - 1) {
    const qsizetype at = text.indexOf(sep, start);
    if (at < 0) break;
    fields.append(text.mid(start, at - start));
    // Skips the separator itself. Two separators in a row therefore give an empty field between
    // them, and later fields keep their positions.
    start = at + 1;
  }
  // Runs even when the text ends in a separator: "a:" gives "a" and an empty field. A text without
  // any separator comes back whole as one field.
  fields.append(text.mid(start));
  return fields;
}

}  // namespace msg
