// The joins the member asked for: which one holds the keys, which answer
// or notice ends which, and the wait that gives one up.

#include "rooms/joinrequests.h"
#include "support/scaledclock.h"
#include "support/testhelpers.h"

#include <gtest/gtest.h>

namespace {

using State = JoinRequests::State;

// A notice names a place only as a whole: a room called "Lobby" is not
// named by "Lobbyist", and a name of signs is found among words.
TEST(JoinRequestNames, ANoticeNamesAPlaceOnlyAsAWhole) {
  const struct {
    const char *notice;
    const char *name;
    bool names;
  } cases[] = {
      {"You are banned from the channel Banroom.", "Banroom", true},
      {"You are banned from the channel BANROOM.", "banroom", true},
      {"The table Texas Hold'em Table is full.", "Texas Hold'em Table", true},
      {"Banroom", "Banroom", true},
      {"The channel Lobbyist needs the right password.", "Lobby", false},
      {"The channel MyLobby needs the right password.", "Lobby", false},
      {"Bob is not online.", "Lobby", false},
      {"The channel #1 is full.", "#1", true},
      {"qr is not a channel name.", "q;r", true},
      {"q;r is not a channel name.", "q;r", true},
      {"ab is not a channel name.", "a:b", true},
      {"qrs is not a channel name.", "q;r", false},
      {"", "Lobby", false},
      {"Anything at all", "", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(JoinRequests::names(QString::fromUtf8(c.notice), QString::fromUtf8(c.name)), c.names)
        << c.notice << " / " << c.name;
}

class Requests : public ::testing::Test {
 protected:
  Requests() {
    requests.setOnAsked([this](const JoinRequests::Request &r, QObject *) { asked << r.name; });
    requests.setOnGivenUp([this](const JoinRequests::Request &r) { givenUp << r.name; });
  }
  ScaledClock clock{0.01};
  JoinRequests requests;
  QStringList asked, givenUp;
};

// The newest request holds the keys; a second join, or the member turning
// away, ends the hold of the one before, which still waits for its answer.
TEST_F(Requests, OnlyTheNewestHoldsAndTurningAwayEndsItsHold) {
  requests.asked(QStringLiteral("One"));
  requests.askedTable(QStringLiteral("One"));
  EXPECT_EQ(asked, (QStringList{"One", "One"}));
  ASSERT_TRUE(requests.holder());
  EXPECT_EQ(requests.holder()->place, JoinPlace::Table);
  EXPECT_EQ(requests.find(JoinPlace::Room, QStringLiteral("ONE"))->state, State::Waiting);

  requests.endHold();
  EXPECT_FALSE(requests.holder());
  EXPECT_EQ(requests.find(JoinPlace::Table, QStringLiteral("one"))->state, State::Waiting);

  // Asked again, a place holds anew under the same request.
  const quint64 id = requests.find(JoinPlace::Room, QStringLiteral("One"))->id;
  requests.asked(QStringLiteral("one"));
  EXPECT_EQ(requests.holder()->id, id);

  const auto answered = requests.answer(JoinPlace::Room, QStringLiteral("ONE"));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->state, State::Holding);
  EXPECT_FALSE(requests.pending(JoinPlace::Room, QStringLiteral("One")));
  EXPECT_TRUE(requests.pending(JoinPlace::Table, QStringLiteral("One")));
  EXPECT_FALSE(requests.answer(JoinPlace::Room, QStringLiteral("One"))) << "answered twice";
}

// Only a notice that names a place asked for ends its wait, the newest
// such; any other leaves every request as it was.
TEST_F(Requests, ANoticeEndsOnlyTheJoinItNames) {
  requests.asked(QStringLiteral("Lobby"));
  requests.askedTable(QStringLiteral("Lobby"));
  requests.asked(QStringLiteral("Den"));
  EXPECT_FALSE(requests.refusedBy(QStringLiteral("Bob is not online.")));
  EXPECT_FALSE(requests.refusedBy(QStringLiteral("You are sending too fast.")));
  EXPECT_EQ(requests.clear().size(), 3) << "an unrelated notice ended a join";

  requests.asked(QStringLiteral("Lobby"));
  requests.askedTable(QStringLiteral("Lobby"));
  requests.asked(QStringLiteral("Den"));
  const auto refused = requests.refusedBy(QStringLiteral("The table Lobby is full."));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->place, JoinPlace::Table) << "the newest request naming it";
  EXPECT_TRUE(requests.pending(JoinPlace::Room, QStringLiteral("Lobby")));
  EXPECT_TRUE(requests.pending(JoinPlace::Room, QStringLiteral("Den")));
}

// No answer in time gives a request up, once: it stays, so its late answer
// is known for one the member was told about.
TEST_F(Requests, NoAnswerInTimeGivesTheRequestUpOnce) {
  requests.asked(QStringLiteral("Slow"));
  requests.endHold();
  ASSERT_TRUE(waitUntil([&] { return !givenUp.isEmpty(); }));
  waitUntil([] { return false; }, Clock::interval(20000));
  EXPECT_EQ(givenUp, QStringList{"Slow"});
  EXPECT_EQ(requests.find(JoinPlace::Room, QStringLiteral("slow"))->state, State::GivenUp);
  EXPECT_EQ(requests.answer(JoinPlace::Room, QStringLiteral("Slow"))->state, State::GivenUp);

  // The link's end takes every request with it, and no timer fires after.
  requests.asked(QStringLiteral("Gone"));
  EXPECT_EQ(requests.clear().size(), 1);
  waitUntil([] { return false; }, Clock::interval(20000));
  EXPECT_EQ(givenUp, QStringList{"Slow"});
}

}  // namespace
