#include "rooms/performplan.h"
#include "foundation/clock.h"
#include "support/testhelpers.h"

#include "fakerooms.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Trigger = PerformPlan::Trigger;

class Plan : public ::testing::Test {
 protected:
  Plan() { Clock::setScale(0.02); }  // half a second in 10 ms
  ~Plan() override { Clock::setScale(1); }

  QStringList ran;
  PerformPlan plan{[this](const QString &command) { ran.append(command); }};
};

const QStringList kCommands = {QStringLiteral("/join Lobby"), QStringLiteral("   "), QString(),
                               QStringLiteral("/join Games")};

}  // namespace

TEST_F(Plan, TheSignOnRunsEveryCommandAtOnce) {
  EXPECT_TRUE(plan.run(kCommands, Trigger::SignedOn));
  // Blank ones too, before the sign-on handler goes on.
  EXPECT_EQ(ran, kCommands);
  EXPECT_FALSE(plan.running());
}

TEST_F(Plan, TheAddressRunsOneCommandAtATimeAndSkipsBlankOnes) {
  QSignalSpy finished(&plan, &PerformPlan::finished);
  EXPECT_TRUE(plan.run(kCommands, Trigger::OwnAddress));
  // The first at once; the next after a pause, in which the program runs on.
  EXPECT_EQ(ran, QStringList{QStringLiteral("/join Lobby")});
  EXPECT_TRUE(plan.running());
  ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(ran, QStringList({QStringLiteral("/join Lobby"), QStringLiteral("/join Games")}));
  EXPECT_FALSE(plan.running());
}

TEST_F(Plan, TheListRunsOncePerLogin) {
  const struct {
    Trigger first;
    Trigger second;
  } cases[] = {{Trigger::SignedOn, Trigger::OwnAddress},
               {Trigger::OwnAddress, Trigger::SignedOn},
               {Trigger::SignedOn, Trigger::SignedOn}};
  for (const auto &c : cases) {
    ran.clear();
    plan.arm();
    EXPECT_TRUE(plan.run({QStringLiteral("/join Lobby")}, c.first));
    EXPECT_FALSE(plan.run({QStringLiteral("/join Lobby")}, c.second));
    ASSERT_TRUE(waitUntil([&] { return !plan.running(); }));
    EXPECT_EQ(ran, QStringList{QStringLiteral("/join Lobby")});
  }
  // The next login runs it again; an empty list does not use the login's run.
  plan.arm();
  EXPECT_FALSE(plan.run({}, Trigger::SignedOn));
  EXPECT_TRUE(plan.armed());
  EXPECT_TRUE(plan.run({QStringLiteral("/x")}, Trigger::SignedOn));
  EXPECT_EQ(ran.last(), QStringLiteral("/x"));
}

TEST_F(Plan, AStoppedRunSendsNothingMore) {
  plan.run(kCommands, Trigger::OwnAddress);
  plan.stop();
  EXPECT_FALSE(plan.running());
  // Well past the pause: nothing more came.
  QSignalSpy finished(&plan, &PerformPlan::finished);
  EXPECT_FALSE(finished.wait(Clock::interval(3 * PerformPlan::kPauseMs)));
  EXPECT_EQ(ran, QStringList{QStringLiteral("/join Lobby")});
}
