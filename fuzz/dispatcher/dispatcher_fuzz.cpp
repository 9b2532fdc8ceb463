// The dispatcher with a parser registered for every message the client
// handles, each parsed message handed on to the models and rules that the
// program's handlers feed (buddies, mail, tables, private messages, direct
// notices, chat lines). Failures go to an error log, as in the program.
//
// Input: messages one after another, each as type (2 bytes), subtype (2),
// payload length (2, big-endian; cut to what is left) and payload.

#include "common/fuzzcheck.h"
#include "connection/dispatcher.h"
#include "connection/inbuddies.h"
#include "connection/inmail.h"
#include "connection/inpoker.h"
#include "connection/inprivate.h"
#include "connection/inrooms.h"
#include "connection/insession.h"
#include "directconnect/noticeroute.h"
#include "foundation/errorlog.h"
#include "mainwindow/buddymodel.h"
#include "mainwindow/mailinbox.h"
#include "poker/cards.h"
#include "poker/cashformat.h"
#include "poker/chips.h"
#include "poker/tablelistrow.h"
#include "poker/tablemodel.h"
#include "privatemessages/pmrouting.h"
#include "rooms/chatline.h"

#include <QCoreApplication>
#include <QtEndian>

namespace {

// Cuts the input into messages and sends them one by one through a Dispatcher, whose handlers pass
// each parsed result to a World::use overload. All messages of one input share one World, so a
// later message acts on the buddies, mails and seats that earlier ones left behind. Most results
// of the called helpers are dropped: running them under the sanitizers is the test. Two promises
// are checked outright: at startup the registered handlers must agree with the dispatcher's
// catalogue, and during a run one message may add at most one entry to the error log.
template <typename... Msgs>
struct Messages {};

// Every server-to-client message of the catalogue.
using Everything =
    Messages<in::SessionNickConfirmed, in::SessionMotd, in::SessionOnlineCount, in::SessionLoginPrompt,
             in::SessionAdBanner, in::SessionSignedOn, in::SessionNotice, in::SessionNewerClient,
             in::AccountStoredPassword, in::SessionPing, in::MailInboxList, in::MailSent, in::AccountScore,
             in::MailArrived, in::MailInboxPruned, in::MailComposeFailed, in::AccountDetails,
             in::AccountDetailsSaved, in::ConsoleReply, in::RoomListing, in::RoomInvitation, in::RoomJoined,
             in::RoomUsers, in::RoomText, in::PmText, in::UserLocation, in::ProfileOwnText,
             in::ProfileContent, in::BuddyRoster, in::BuddyStatusChanged, in::SessionOwnAddress,
             in::AwayChanged, in::FloodLimitUpdate, in::DirectNotice, in::DirectNoticeUnused, in::PmTyping,
             in::RoomRemoved, in::RegisterNickUnknown, in::RegisterFailed, in::RegisterSucceeded,
             in::NoticeSuccess, in::NoticeError, in::NoticeAttention, in::SearchResultList, in::TableOpened,
             in::TableSeatUpdate, in::TableSeatsRefresh, in::TableListing, in::TableText, in::TableDealt,
             in::TableBoard, in::TablePot, in::TableBetShown, in::TableFolded, in::TableNewHand,
             in::TableTurn, in::TableCash, in::TableWinner, in::TableOutOfCash, in::TableInvitation>;

// What the handlers of one run share, as the program's session would.
struct World {
  // Must stay above the dispatcher, which is given its address: members are built in this order
  // and destroyed in reverse, so the log outlives its user.
  ErrorLog log;
  Dispatcher dispatcher{&log};
  BuddyModel buddies;
  MailInbox inbox;
  poker::TableModel table;
  const QStringList ignoreList{QStringLiteral("pest")};
  QStringList shown;  // every chat line made, so nothing is optimised away

  void line(const QString &label, const QString &text) {
    ChatLineStyle style;
    shown.append(RoomLine(label, ChatText(text), style, ChatLineSettings{}, QTime(12, 0)));
    // Keeps the newest 16 lines: the 17th append drops the oldest, so memory stays bounded.
    if (shown.size() > 16) shown.removeFirst();
  }

  // Each message type does what the program's handler asks of the models.
  template <typename M>
  void use(const M &) {}
  // Overload resolution picks a plain overload like this one over the empty template above. A
  // message type without an overload of its own is still parsed, then ignored.
  void use(const in::BuddyRoster &m) { buddies.LoadBuddyList(m); }
  void use(const in::BuddyStatusChanged &m) {
    buddies.ApplyStatus(m);
    buddies.Refresh();
    for (const auto &r : m.records) in::BuddyStatusChanged::wrapAwayText(r.awayText);
  }
  void use(const in::MailInboxList &m) {
    inbox.add(m.mails);
    for (const auto &mail : m.mails) {
      mail::ReadingPaneHtml(mail);
      MailInbox::refOf(mail);
    }
  }
  void use(const in::MailInboxPruned &m) { inbox.remove(m.mails); }
  void use(const in::RoomUsers &m) {
    for (const QString &name : m.names) in::RoomUsers::levelOf(name);
  }
  void use(const in::RoomText &m) { line(m.nick, m.text); }
  void use(const in::PmText &m) {
    routeIncomingText(m.nick, ignoreList, true);
    line(m.nick, m.text);
  }
  void use(const in::UserLocation &m) {
    m.boxTitle();
    m.boxText();
  }
  void use(const in::DirectNotice &m) {
    m.errorText();
    routeDirectNotice(m, ignoreList);
    routePmNotice(m, ignoreList);
  }
  void use(const in::PmTyping &m) { m.statusText(); }
  void use(const in::TableOpened &m) {
    table.RefreshSeats(m.seats);
    table.pot = poker::PotPiles(m.pot);
    poker::PotCaption(m.pot);
  }
  // More specialised than the generic template, so it wins for an argument that is itself a
  // TableSeats, whatever its S.
  template <int S>
  void use(const in::TableSeats<S> &m) {
    for (const auto &seat : m.seats) {
      // The seat number comes from the input, so it is tested before the table stores anything.
      // The caption is made even for a rejected seat, because any cash value may arrive.
      if (poker::isSeatNumber(seat.seat)) table.SetSeat(seat);
      poker::CashCaption(seat.cash);
    }
    table.seatsInHand();
  }
  void use(const in::TableText &m) { line(m.nick, m.text); }
  void use(const in::TableListing &m) {
    for (const auto &row : m.rows) poker::TableListEntry::from(row);
  }
  void use(const in::TableDealt &m) {
    // The deal is optional and is dereferenced below, so a message without one stops here. The
    // dealer seat is converted from its wire form next, and a number that gives no seat leaves the
    // table alone.
    if (!m.deal) return;
    const auto seat = poker::seatFromWire(m.deal->dealerSeat);
    if (seat) table.holeThenBoard(*seat);
  }
  void use(const in::TableBoard &m) {
    // A wire number that gives no card is skipped, and the rest of the board is still described.
    for (int card : m.cards)
      if (const auto c = poker::cardFromWire(card)) poker::CardDesc(poker::ShortCardNum(*c));
  }
  void use(const in::TablePot &m) {
    table.pot = poker::PotPiles(m.pot);
    poker::PotCaption(m.pot);
  }
  void use(const in::TableBetShown &m) {
    poker::ActionSound(m.action);
    poker::PlainAmount(m.amount);
    // FindSeat's 0 counts as "not seated", so a bet shown for an unknown nick changes no pile and
    // index 0 is not written here.
    if (const int seat = table.FindSeat(m.nick)) table.bets[seat] = poker::BetPiles(m.amount);
  }
  void use(const in::TableCash &m) {
    poker::GroupedCash(m.cash);
    // The seat is used directly as an index into the table's seats, so the range test has to come
    // first.
    if (poker::isSeatNumber(m.seat)) table.seats[m.seat].cash = m.cash;
  }
  void use(const in::TableTurn &m) { poker::PlainAmount(m.amount); }
  void use(const in::TableWinner &m) { line(QStringLiteral("Dealer"), m.text); }

  // The argument carries no data; it is there to deduce the list of types. The comma fold then
  // makes one dispatcher.on call per type, in list order. The handlers capture this, so the World
  // must not be moved or copied once they are registered.
  template <typename... Msgs>
  void registerAll(Messages<Msgs...>) {
    (dispatcher.on<Msgs>([this](const Msgs &m) { use(m); }), ...);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  // Static, so that the application object outlives this function and serves every input that
  // follows.
  static QCoreApplication app(*argc, *argv);
  // Every pair of the catalogue has its parser here.
  World world;
  world.registerAll(Everything{});
  // Compares 9 x 25 = 225 pairs in both directions: a catalogue pair without a parser fails, and
  // so does a parser for a pair outside the catalogue. When a message beyond these bounds is
  // added, raise them, or its pair goes uncompared.
  for (int type = 0; type <= 8; ++type)
    for (int subtype = 0; subtype <= 24; ++subtype)
      FUZZ_CHECK(Dispatcher::isCataloguePair(type, subtype) == world.dispatcher.hasHandler(type, subtype),
                 QStringLiteral("%1/%2").arg(type).arg(subtype));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Built anew for each input, so no model state carries over and a failure can be repeated from
  // its input alone.
  World world;
  world.registerAll(Everything{});
  const auto *p = reinterpret_cast<const uchar *>(data);
  size_t at = 0;
  int messages = 0;
  // The subtraction cannot wrap, because at never passes size. Fewer than 6 bytes at the end hold
  // no full head and are ignored, and the cap of 64 messages bounds the time one input can take.
  while (size - at >= 6 && messages++ < 64) {
    const int type = qFromBigEndian<quint16>(p + at);
    const int subtype = qFromBigEndian<quint16>(p + at + 2);
    // With 10 bytes left and an announced length of 500, this gives min(500, 4) = 4, so the
    // payload ends exactly at the input's end and the loop stops.
    const size_t length = std::min<size_t>(qFromBigEndian<quint16>(p + at + 4), size - at - 6);
    const QByteArrayView payload(reinterpret_cast<const char *>(p + at + 6), qsizetype(length));
    // The log spans the whole input, so only the growth across this one dispatch belongs to this
    // message.
    const int before = world.log.count();
    world.dispatcher.DispatchServerPacket(type, subtype, payload);
    FUZZ_CHECK(world.log.count() - before <= 1, QStringLiteral("more than one log entry for one message"));
    at += 6 + length;
  }
  return 0;
}
