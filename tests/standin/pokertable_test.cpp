#include "connection/inpoker.h"
#include "connection/outpoker.h"
#include "foundation/cp1252.h"
#include "rawclient.h"
#include "standinserver.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QChar F = msg::kField;

// A message the stand-in sent, read through the client's own parser.
template <typename T>
std::optional<T> read(RawClient &c) {
  // No such message gives nullopt, which is also what ends the while loops further down when the
  // awaited value never comes.
  const auto payload = c.next(msg::Id{T::kType, T::kSubtype});
  if (!payload) return std::nullopt;
  const auto parsed = T::parse(cp1252::toWire(*payload));
  EXPECT_FALSE(parsed.failure) << payload->toStdString();
  return parsed.value;
}

// What the client's builders send, through a raw connection.
void send(RawClient &c, const OutMessage &m) {
  c.send(msg::Id{m.type, m.subtype}, cp1252::toText(m.payload));
}

class PokerTable : public ::testing::Test {
 protected:
  void SetUp() override {
    StandinConfig config{0, 60000, dir.path()};
    config.tables = {42, 100};  // a fixed deck order; a short pause before each hand
    server = std::make_unique<StandinServer>(config);
    QString error;
    ASSERT_TRUE(server->start(&error)) << error.toStdString();
  }
  std::unique_ptr<RawClient> member(const QString &nick, const QString &password) {
    auto c = std::make_unique<RawClient>(server->port());
    EXPECT_TRUE(c->signOn(nick, password)) << nick.toStdString();
    return c;
  }

  // Members are destroyed in reverse order, so the server goes before the directory it was given
  // is removed.
  QTemporaryDir dir;
  std::unique_ptr<StandinServer> server;
};

}  // namespace

TEST_F(PokerTable, TwoMembersSitDownAndPlayAHandToAShowdown) {
  auto alice = member("Alice", "alice-pass");
  auto bob = member("Bob", "bob-pass");

  // The spaces around the description are there to be trimmed; the reply is expected without them.
  send(*alice, out::TableCreate("Alice's Table", "", " Friendly game "));
  const auto created = read<in::TableOpened>(*alice);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->table, "Alice's Table");
  EXPECT_EQ(created->description, "Friendly game");
  ASSERT_EQ(created->seats.size(), 1);
  EXPECT_EQ(created->seats[0].seat, 1);
  EXPECT_EQ(created->seats[0].cash, 1000);
  EXPECT_EQ(created->turnSeat, 0);

  send(*bob, out::TableGetList());
  const auto listing = read<in::TableListing>(*bob);
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->rows.size(), 1);
  EXPECT_EQ(listing->rows[0].players, 1);
  EXPECT_EQ(listing->rows[0].name, "Alice's Table");
  EXPECT_FALSE(listing->rows[0].isProtected);

  // Table names match whatever their case, and the reply carries the name as its creator wrote it.
  send(*bob, out::TableJoin("alice's table"));
  const auto joined = read<in::TableOpened>(*bob);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->table, "Alice's Table");
  ASSERT_EQ(joined->seats.size(), 2);
  EXPECT_EQ(joined->seats[1].nick, "Bob");
  const auto bobSat = read<in::TableSeatUpdate>(*alice);
  ASSERT_TRUE(bobSat);
  EXPECT_EQ(bobSat->seats[0].nick, "Bob");
  EXPECT_EQ(bobSat->seats[0].seat, 2);

  // The hand starts by itself once two can play.
  ASSERT_TRUE(read<in::TableNewHand>(*alice));
  const auto aliceCards = read<in::TableDealt>(*alice);
  const auto bobCards = read<in::TableDealt>(*bob);
  ASSERT_TRUE(aliceCards && aliceCards->deal && bobCards && bobCards->deal);
  EXPECT_EQ(aliceCards->deal->dealerSeat, 1);
  // The deck of seed 42: Alice the Jack of Clubs and the Eight of Hearts,
  // Bob the Eights of Diamonds and Clubs.
  EXPECT_EQ((QList<int>{aliceCards->deal->card1, aliceCards->deal->card2}), (QList<int>{24, 47}));
  // Cards are numbered 13 to a suit, ace first, in the order spades, clubs, diamonds, hearts. So
  // 24 is 13 + 11, the Jack of Clubs, and 34 is 26 + 8, the Eight of Diamonds.
  EXPECT_EQ((QList<int>{bobCards->deal->card1, bobCards->deal->card2}), (QList<int>{34, 21}));

  // Bob, the little blind heads-up, calls; then both check to the river,
  // Bob first.
  const int seats[] = {2, 1, 2, 1, 2, 1, 2, 1};
  // Eight turns are four betting rounds of two actions. Only the first has something to call:
  // Bob's blind of 5 against Alice's 10.
  for (int i = 0; i < 8; ++i) {
    // Alice's connection is enough to follow both players, since she is told of Bob's turns too.
    const auto turn = read<in::TableTurn>(*alice);
    ASSERT_TRUE(turn) << i;
    ASSERT_EQ(turn->seat, seats[i]) << i;
    EXPECT_EQ(turn->amount, i == 0 ? 5 : 0) << i;
    send(turn->seat == 1 ? *alice : *bob,
         turn->amount > 0 ? out::TableAct(out::PokerAction::Call) : out::TableAct(out::PokerAction::Check));
  }
  QList<int> board;
  // The flop brings three cards and the turn and river one each, so three messages make up the
  // five.
  for (int i = 0; i < 3; ++i) {
    const auto b = read<in::TableBoard>(*bob);
    ASSERT_TRUE(b);
    board += b->cards;
  }
  // King of Spades, Ten of Diamonds, Ace of Clubs, Two and Four of Hearts:
  // Bob's eights beat Alice's ace high.
  EXPECT_EQ(board, (QList<int>{13, 36, 14, 41, 43}));
  const auto winner = read<in::TableWinner>(*bob);
  ASSERT_TRUE(winner);
  EXPECT_EQ(winner->text, "Bob wins $20 with Pair of Eights");
  QMap<int, double> cash;  // by seat, as the cash messages leave it
  // Cash arrives seat by seat, and a seat not heard of yet counts as 0, so the loop runs until
  // both are right: 1000 - 10 for Alice, 990 + 20 for Bob. Stopping there keeps a later message
  // from overwriting the result.
  while (const auto c = read<in::TableCash>(*alice)) {
    cash[c->seat] = c->cash;
    if (cash.value(1) == 990 && cash.value(2) == 1010) break;
  }
  EXPECT_EQ(cash.value(1), 990);
  EXPECT_EQ(cash.value(2), 1010);
  std::optional<in::TablePot> pot;
  while (const auto p = read<in::TablePot>(*alice)) {
    pot = p;
    // Two bets of 10; smaller pots announced earlier are passed over.
    if (p->pot == 20) break;
  }
  ASSERT_TRUE(pot);
  EXPECT_EQ(pot->pot, 20);

  // Table chat reaches both; a lost connection frees the seat.
  send(*bob, out::TableSay("Alice's Table", "good game"));
  const auto said = read<in::TableText>(*alice);
  ASSERT_TRUE(said);
  EXPECT_EQ(said->nick, "Bob");
  EXPECT_EQ(said->text, "good game");
  // Destroying the client drops the connection without a leave message, so the server has to
  // notice the loss itself.
  bob.reset();
  std::optional<in::TableSeatsRefresh> left;
  // Refreshes from when both were seated may still be waiting, so those are skipped until one
  // shows a single seat.
  while ((left = read<in::TableSeatsRefresh>(*alice)) && left->seats.size() != 1) {
  }
  ASSERT_TRUE(left);
  EXPECT_EQ(left->seats[0].nick, "Alice");

  send(*alice, out::TableLeave("Alice's Table"));
  // Sent after the leave on the same connection, so the listing shows what the last player's
  // departure left: no table at all.
  send(*alice, out::TableGetList());
  const auto empty = read<in::TableListing>(*alice);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->rows.isEmpty());
}

TEST_F(PokerTable, RefusedCreationsAndJoins) {
  auto alice = member("Alice", "alice-pass");
  auto bob = member("Bob", "bob-pass");
  send(*alice, out::TableCreate("Den", "secret", ""));
  ASSERT_TRUE(read<in::TableOpened>(*alice));
  const struct {
    OutMessage message;
    const char *notice;
  } rows[] = {
      {out::TableCreate("den", "", ""), "The table den already exists."},
      {out::TableCreate("a:b", "", ""),
       "A table name needs 1 to 25 characters and cannot hold \":\" or \";\"."},
      {out::TableCreate("   ", "", ""),
       "A table name needs 1 to 25 characters and cannot hold \":\" or \";\"."},
      {out::TableJoin("Nowhere"), "There is no table called Nowhere."},
      {out::TableJoin("Den"), "The table Den needs the right password."},
      {out::TableJoin("Den", "wrong"), "The table Den needs the right password."},
  };
  // The rows share one connection and are answered in turn, so a refusal without a notice would
  // put the next row out of step.
  for (const auto &r : rows) {
    send(*bob, r.message);
    EXPECT_EQ(bob->next(msg::out::NoticeAttention), QString::fromLatin1(r.notice));
  }
  send(*bob, out::TableJoin("Den", "secret"));
  ASSERT_TRUE(read<in::TableOpened>(*bob));
  send(*bob, out::TableJoin("Den", "secret"));
  EXPECT_EQ(bob->next(msg::out::NoticeAttention), "You are already at the table Den.");
  // Without waiting for the server to catch up, an empty list could just mean that a second
  // TableOpened had not arrived yet.
  ASSERT_TRUE(bob->sync());
  EXPECT_TRUE(bob->unread(msg::out::TableOpened).isEmpty());
}

TEST_F(PokerTable, InvitationsGoToOthersNotAtTheTableAndChatIsRelayedClean) {
  auto alice = member("Alice", "alice-pass");
  auto bob = member("Bob", "bob-pass");
  auto carol = member("Carol", "carol-pass");
  send(*alice, out::TableCreate("Den", "secret", ""));
  ASSERT_TRUE(read<in::TableOpened>(*alice));

  const struct {
    RawClient *from;
    OutMessage message;
    const char *notice;
  } refused[] = {
      {alice.get(), out::TableInvite("alice", "Den"), "You cannot invite yourself."},
      {alice.get(), out::TableInvite("Nobody", "Den"), "Nobody is not online."},
      {bob.get(), out::TableInvite("Carol", "Den"), "You are not at a table called Den."},
      {alice.get(), out::TableInvite("Bob", "Nowhere"), "You are not at a table called Nowhere."},
  };
  // The refusal goes to whoever asked. Bob, not seated at the existing Den, gets the same wording
  // as Alice does for a table that does not exist.
  for (const auto &r : refused) {
    send(*r.from, r.message);
    EXPECT_EQ(r.from->next(msg::out::NoticeAttention), QString::fromLatin1(r.notice));
  }

  // Both names are in the wrong case on purpose; the invitation must still reach Bob and carry the
  // table's own spelling.
  send(*alice, out::TableInvite("bob", "den"));
  const auto invited = read<in::TableInvitation>(*bob);
  ASSERT_TRUE(invited);
  EXPECT_EQ(invited->table, "Den");
  EXPECT_EQ(invited->inviter, "Alice");
  EXPECT_TRUE(invited->isProtected());

  // Bob takes a seat with the password; a second invitation finds him there.
  send(*bob, out::TableJoin("Den", "secret"));
  ASSERT_TRUE(read<in::TableOpened>(*bob));
  send(*alice, out::TableInvite("Bob", "Den"));
  EXPECT_EQ(alice->next(msg::out::NoticeAttention), "Bob is at the table Den already.");

  // Control characters never reach the others; a blank line is not relayed.
  send(*bob, out::TableSay("Den", " "));
  // The blank line went first on the same connection, so had it been relayed, Alice's next read
  // would return it instead of "hithere".
  send(*bob, out::TableSay("Den", QStringLiteral("hi\x01\x02there\x03")));
  const auto said = read<in::TableText>(*alice);
  ASSERT_TRUE(said);
  EXPECT_EQ(said->nick, "Bob");
  EXPECT_EQ(said->text, "hithere");
  // Carol is neither seated nor validly invited: Bob's attempt to invite her was refused. The sync
  // makes her empty lists mean that nothing was sent.
  ASSERT_TRUE(carol->sync());
  EXPECT_TRUE(carol->unread(msg::out::TableInvitation).isEmpty());
  EXPECT_TRUE(carol->unread(msg::out::TableText).isEmpty());
}
