/*
 * Runs several named timers at a hundredth of their normal duration and checks that names match in
 * any letter case and that spent timers are taken up again by new names.
 */
#include "poker/namedtimers.h"

#include "foundation/clock.h"
#include "support/testhelpers.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(NamedTimers, OneTimerPerNameRestartedByItsNextEventAndFreeTimersReused) {
  Clock::setScale(0.01);  // two seconds are 20 ms
  NamedTimers timers(2000);
  QStringList expired;
  QObject::connect(&timers, &NamedTimers::expired, [&](const QString &name) { expired << name; });

  EXPECT_TRUE(timers.start(QStringLiteral("Ann")));
  EXPECT_TRUE(timers.start(QStringLiteral("Bob")));
  EXPECT_TRUE(timers.start(QStringLiteral("Cy")));
  EXPECT_FALSE(timers.start(QStringLiteral("ANN"))) << "the same name in another case restarts its own";
  EXPECT_EQ(timers.count(), 3);
  EXPECT_TRUE(timers.running(QStringLiteral("bob")));

  ASSERT_TRUE(waitUntil([&] { return expired.size() == 3; }));
  // The three start almost together, so the order in which they expire is not relied on.
  expired.sort();
  EXPECT_EQ(expired, (QStringList{"Ann", "Bob", "Cy"}))
      << "each expires once, under the name it started with";
  EXPECT_FALSE(timers.running(QStringLiteral("Ann")));

  // Free timers serve new names before any is added.
  EXPECT_TRUE(timers.start(QStringLiteral("Dee")));
  EXPECT_TRUE(timers.start(QStringLiteral("Eve")));
  EXPECT_EQ(timers.count(), 3);
  timers.stopAll();
  EXPECT_FALSE(timers.running(QStringLiteral("Dee")));
  // The scale is set through a static call and would outlast this test, so it is put back for
  // whatever runs next.
  Clock::setScale(1.0);
}
