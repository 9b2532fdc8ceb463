/*
 * Defines the vocabulary shared by all code that handles messages: number pairs for each
 * direction, the separators, the flag words and the two helpers for names and splitting. A message
 * is known by its direction together with its Id, because namespaces in and out use the same
 * numbers for different things. PokerEngine, for one, takes its outgoing Ids from here, joins its
 * fields with kField and reads actions back with split.
 */
#pragma once

#include <QChar>
#include <QList>
#include <QString>

// The messages the server reads and writes, by (type, subtype).
namespace msg {

// A plain pair that can be built at compile time, so the constants below cost nothing at start-up
// and can fill the constexpr tables behind name.
struct Id {
  int type;
  int subtype;
  // Both numbers must agree. Direction isn't part of the comparison, so in::TableJoin equals
  // out::TableSeatUpdate, both {7, 2}; code that mixes the two has to keep the direction itself.
  friend constexpr bool operator==(Id a, Id b) { return a.type == b.type && a.subtype == b.subtype; }
};

// What clients send.
namespace in {
// The type groups related messages and the subtype counts within it. Both are the contract with
// the client, so a new message takes a free pair and existing ones keep theirs.
inline constexpr Id SessionLogin{1, 1};
inline constexpr Id AccountFormatNick{1, 2};
inline constexpr Id AccountChangePassword{1, 3};
inline constexpr Id SessionHello{1, 4};
inline constexpr Id SessionAdAck{1, 5};
inline constexpr Id SessionSignUpHello{1, 6};
inline constexpr Id AccountUpdateDetails{1, 7};
inline constexpr Id AccountGetDetails{1, 8};
inline constexpr Id RoomLeaveAll{1, 9};
inline constexpr Id SessionPong{1, 10};
inline constexpr Id MailGetInbox{1, 11};
inline constexpr Id MailPost{1, 12};
inline constexpr Id MailDelete{1, 13};
inline constexpr Id SessionCommand{2, 1};
inline constexpr Id RoomGetList{2, 2};
inline constexpr Id RoomInvite{2, 3};
inline constexpr Id RoomJoin{2, 4};
inline constexpr Id RoomCreate{2, 5};
inline constexpr Id RoomLeave{2, 6};
inline constexpr Id RoomSay{2, 7};
inline constexpr Id PmSend{2, 8};
inline constexpr Id UserLocate{2, 9};
inline constexpr Id ProfileSave{2, 10};
inline constexpr Id ProfileGet{2, 11};
// The numbering has gaps, here at {2, 12}, so a subtype can't be worked out from a constant's
// place in the list.
inline constexpr Id BuddySaveList{2, 13};
inline constexpr Id BuddyAdd{2, 14};
inline constexpr Id DirectSignal{2, 15};
inline constexpr Id PmSendTyping{2, 16};
inline constexpr Id RegisterSubmit{3, 1};
inline constexpr Id SearchMembers{6, 1};
inline constexpr Id TableCreate{7, 1};
inline constexpr Id TableJoin{7, 2};
inline constexpr Id TableLeave{7, 3};
inline constexpr Id TableGetList{7, 4};
inline constexpr Id TableSay{7, 5};
inline constexpr Id TableAct{7, 6};
inline constexpr Id TableAskCash{7, 7};
inline constexpr Id TableSitOut{7, 8};
inline constexpr Id TableInvite{7, 9};
}  // namespace in

// What the server sends.
namespace out {
// Equal numbers don't pair a request with its answer: {7, 4} is TableGetList and TableListing, but
// {7, 5} is TableSay one way and TableText the other, and {1, 1} is SessionLogin against
// SessionNickConfirmed.
inline constexpr Id SessionNickConfirmed{1, 1};
inline constexpr Id SessionMotd{1, 2};
inline constexpr Id SessionOnlineCount{1, 3};
inline constexpr Id SessionLoginPrompt{1, 4};
inline constexpr Id SessionAdBanner{1, 5};
inline constexpr Id SessionSignedOn{1, 6};
inline constexpr Id SessionNotice{1, 7};
inline constexpr Id AccountStoredPassword{1, 9};
inline constexpr Id SessionPing{1, 10};
inline constexpr Id MailInboxList{1, 11};
inline constexpr Id MailSent{1, 12};
inline constexpr Id AccountScore{1, 13};
inline constexpr Id MailArrived{1, 14};
inline constexpr Id MailInboxPruned{1, 15};
inline constexpr Id MailComposeFailed{1, 16};
inline constexpr Id AccountDetails{1, 17};
inline constexpr Id AccountDetailsSaved{1, 18};
inline constexpr Id ConsoleReply{2, 1};
inline constexpr Id RoomListing{2, 2};
inline constexpr Id RoomInvitation{2, 3};
inline constexpr Id RoomJoined{2, 4};
inline constexpr Id RoomUsers{2, 5};
inline constexpr Id RoomText{2, 7};
inline constexpr Id PmText{2, 8};
inline constexpr Id UserLocation{2, 9};
inline constexpr Id ProfileOwnText{2, 10};
inline constexpr Id ProfileContent{2, 11};
inline constexpr Id BuddyRoster{2, 12};
inline constexpr Id BuddyStatusChanged{2, 13};
inline constexpr Id SessionOwnAddress{2, 14};
inline constexpr Id AwayChanged{2, 15};
inline constexpr Id FloodLimitUpdate{2, 16};
inline constexpr Id DirectNotice{2, 17};
inline constexpr Id PmTyping{2, 19};
inline constexpr Id RoomRemoved{2, 20};
inline constexpr Id RegisterNickUnknown{3, 1};
inline constexpr Id RegisterFailed{3, 2};
inline constexpr Id RegisterSucceeded{3, 3};
inline constexpr Id NoticeSuccess{4, 1};
inline constexpr Id NoticeError{4, 2};
inline constexpr Id NoticeAttention{4, 3};
inline constexpr Id SearchResultList{6, 1};
inline constexpr Id TableOpened{7, 1};
inline constexpr Id TableSeatUpdate{7, 2};
inline constexpr Id TableSeatsRefresh{7, 3};
inline constexpr Id TableListing{7, 4};
// PokerEngine uses it for members' chat and for its own lines alike; the second field, a nick or
// kDealer, tells them apart.
inline constexpr Id TableText{7, 5};
// Carries hole cards, so PokerEngine sends it to their owner alone and not to the whole table.
inline constexpr Id TableDealt{7, 6};
inline constexpr Id TableBoard{7, 7};
inline constexpr Id TablePot{7, 8};
inline constexpr Id TableBetShown{7, 9};
inline constexpr Id TableFolded{7, 10};
inline constexpr Id TableNewHand{7, 11};
inline constexpr Id TableTurn{7, 12};
inline constexpr Id TableCash{7, 13};
inline constexpr Id TableWinner{7, 14};
// The second field gives the case: PokerEngine sends "1" when a hand ends with the player broke
// and "2" once askCash has given him a new stake.
inline constexpr Id TableOutOfCash{7, 15};
inline constexpr Id TableInvitation{7, 16};
}  // namespace out

// name checks for FromClient and treats any other value as ToClient, so a third direction would
// need a branch there.
enum class Direction { FromClient, ToClient };

// The catalogue name, or "?" for a pair that has none.
const char *name(Direction direction, int type, int subtype);

// Record and field separators of the payloads.
inline constexpr QChar kField = QChar(1);
// The same character joins the parts of one seat in PokerEngine::seatRecord, where QChar(3)
// divides the seats, so a whole seat list fits in a single kField field.
inline constexpr QChar kRecord = QChar(2);

// Cuts at every `sep`, or at the first limit - 1 only so the last field keeps
// the rest. An empty text gives no fields.
QList<QString> split(const QString &text, QChar sep, int limit = -1);

// "True"/"False", as every flag of the protocol is written.
inline QString flag(bool on) {
  // The capital letter is part of the format; "true" would be a different word.
  return on ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace msg
