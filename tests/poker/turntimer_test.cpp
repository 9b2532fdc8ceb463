#include "poker/turntimer.h"
#include "connection/outpoker.h"
#include "foundation/clock.h"
#include "poker/sitoutbox.h"
#include "support/testhelpers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct ScaledClock {
  explicit ScaledClock(double scale) { Clock::setScale(scale); }
  ~ScaledClock() { Clock::setScale(1.0); }
};

// A table's timer and box with what they send and signal, in order.
struct Turn {
  QList<OutMessage> sent;
  QStringList events;
  SitOutBox box{[this](const OutMessage &m) { sent.append(m); }};
  TurnTimer timer{[this](const OutMessage &m) { sent.append(m); }, &box};
  Turn() {
    QObject::connect(&timer, &TurnTimer::alertSound, [this] { events << "sound"; });
    QObject::connect(&timer, &TurnTimer::restoreWindow, [this] { events << "restore"; });
    QObject::connect(&timer, &TurnTimer::timedOut, [this] { events << "timeout"; });
  }
};

}  // namespace

TEST(TurnTimer, TwoAlertsThenFoldAndSitOutAt45Seconds) {
  ScaledClock fast(0.001);  // a 15-second tick is 15 ms
  Turn t;
  t.timer.start();
  ASSERT_TRUE(waitUntil([&] { return t.events.contains("timeout"); }));
  EXPECT_EQ(t.events, (QStringList{"sound", "sound", "restore", "sound", "sound", "restore", "timeout"}));
  EXPECT_EQ(t.sent, (QList<OutMessage>{out::TableAct(out::PokerAction::Fold), out::TableSitOut(true)}));
  EXPECT_FALSE(t.timer.running());
  EXPECT_EQ(t.timer.ticks(), 3);
  EXPECT_TRUE(t.box.checked());
  EXPECT_TRUE(t.box.enabled()) << "a sit-out by timeout has no guard";
}

// A loop held past a whole tick (here by the first sound's handler) lets the
// next tick come due before the first alert's second sound: the alerts
// still come whole, one after the other.
TEST(TurnTimer, AnAlertEndsBeforeTheNextBeginsAfterTheLoopWasHeld) {
  ScaledClock fast(0.01);  // a tick is 150 ms, the gap 2 ms
  Turn t;
  bool held = false;
  QObject::connect(&t.timer, &TurnTimer::alertSound, [&] {
    if (held) return;
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  });
  t.timer.start();
  ASSERT_TRUE(waitUntil([&] { return t.events.contains("timeout"); }));
  EXPECT_EQ(t.events, (QStringList{"sound", "sound", "restore", "sound", "sound", "restore", "timeout"}));
}

TEST(TurnTimer, AnActionOrANewTurnStopsOrRestartsTheCount) {
  ScaledClock fast(0.01);  // a tick is 150 ms
  Turn t;
  t.timer.start();
  ASSERT_TRUE(waitUntil([&] { return t.timer.ticks() == 2; }));
  t.timer.start();  // the next own turn begins from nothing
  EXPECT_EQ(t.timer.ticks(), 0);
  ASSERT_TRUE(waitUntil([&] { return t.timer.ticks() == 1; }));
  t.timer.stop();
  waitUntil([] { return false; }, 400);  // more than two ticks' worth
  EXPECT_EQ(t.timer.ticks(), 1);
  EXPECT_TRUE(t.sent.isEmpty());
  EXPECT_FALSE(t.events.contains("timeout"));
}

TEST(SitOutBox, TickingByHandGreysTheBoxForTwoSeconds) {
  ScaledClock fast(0.001);
  Turn t;
  t.box.boxReleased(Qt::RightButton, true);
  EXPECT_TRUE(t.sent.isEmpty()) << "only the left button sends";

  t.box.boxReleased(Qt::LeftButton, true);
  EXPECT_EQ(t.sent, QList<OutMessage>{out::TableSitOut(true)});
  EXPECT_TRUE(t.box.checked());
  EXPECT_FALSE(t.box.enabled());
  t.box.labelClicked();  // greyed: the label does nothing
  EXPECT_EQ(t.sent.size(), 1);
  ASSERT_TRUE(waitUntil([&] { return t.box.enabled(); }));

  t.box.labelClicked();  // unticks, no guard
  EXPECT_EQ(t.sent.last(), out::TableSitOut(false));
  EXPECT_FALSE(t.box.checked());
  EXPECT_TRUE(t.box.enabled());
  t.box.labelClicked();  // the label ticks like the box
  EXPECT_EQ(t.sent.last(), out::TableSitOut(true));
  EXPECT_TRUE(t.box.checked());
  EXPECT_FALSE(t.box.enabled());
  ASSERT_TRUE(waitUntil([&] { return t.box.enabled(); }));
  t.box.boxReleased(Qt::LeftButton, false);
  EXPECT_EQ(t.sent, (QList<OutMessage>{out::TableSitOut(true), out::TableSitOut(false),
                                       out::TableSitOut(true), out::TableSitOut(false)}));
}
