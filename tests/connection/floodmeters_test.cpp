/*
 * Checks the meters that rise by one per send, drain by one per second and stay between 0 and
 * their maximum. FloodMeters applies each step to every registered meter without owning it, and a
 * destroyed meter leaves the group by itself.
 */
#include "connection/floodmeters.h"

#include <gtest/gtest.h>

#include <memory>

TEST(FloodMeters, RiseOnSendsAndDrainEachSecondWithinTheirRange) {
  FloodMeters meters;
  FloodMeter room(5), pm(5);
  meters.add(&room);
  meters.add(&pm);

  for (int i = 0; i < 3; ++i) meters.BumpFloodMeters();
  EXPECT_EQ(room.value(), 3);
  EXPECT_EQ(pm.value(), 3);
  for (int i = 0; i < 3; ++i) meters.DrainFloodMeters();
  EXPECT_EQ(room.value(), 0);
  meters.DrainFloodMeters();
  EXPECT_EQ(room.value(), 0);  // stays at 0

  // Eight steps up from 0 stop at 5; the surplus three are not remembered.
  for (int i = 0; i < 8; ++i) meters.BumpFloodMeters();
  EXPECT_EQ(room.value(), 5);  // stays at its maximum
  EXPECT_EQ(pm.value(), 5);

  meters.ResetFloodMeters(10);
  EXPECT_EQ(room.value(), 0);
  EXPECT_EQ(room.maximum(), 10);
  EXPECT_EQ(pm.maximum(), 10);
}

TEST(FloodMeters, ClosedWindowsDropOut) {
  FloodMeters meters;
  auto room = std::make_unique<FloodMeter>(5);
  meters.add(room.get());
  // Adding the same meter twice registers it once, otherwise one send would raise it by two.
  meters.add(room.get());
  EXPECT_EQ(meters.count(), 1);
  room.reset();
  EXPECT_EQ(meters.count(), 0);
  meters.BumpFloodMeters();  // nothing to touch, nothing breaks
  meters.ResetFloodMeters(3);
}

TEST(FloodMeters, ChangedSignalCarriesValueAndMaximum) {
  FloodMeter m(2);
  int value = -1, max = -1, calls = 0;
  QObject::connect(&m, &FloodMeter::changed, [&](int v, int mx) {
    value = v;
    max = mx;
    ++calls;
  });
  // The value moves to 1 while the maximum stays 2, which is enough for one signal carrying both.
  m.setRange(2, 1);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(max, 2);
  m.setRange(2, 1);  // no change, no signal
  EXPECT_EQ(calls, 1);
}
