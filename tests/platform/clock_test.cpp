#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(TickHasMovedOn, LaterTicksAndTheMidnightRestartCount) {
  struct Case {
    uint32_t start, now;
    bool moved;
  };
  const Case cases[] = {
      {5, 5, false},
      {5, 6, true},
      {0, 1, true},
      {1000, 1300, true},  // a frame that took several ticks
      {kTicksPerDay - 1, kTicksPerDay - 1, false},
      {kTicksPerDay - 1, 0, true},  // midnight: the counter starts again from 0
      {kTicksPerDay - 1, 3, true},
      {0xFFFFFFFFu, 0, true},  // the 32-bit wrap as well
  };
  for (const Case& c : cases)
    EXPECT_EQ(TickHasMovedOn(c.start, c.now), c.moved) << c.start << " -> " << c.now;
}

TEST(TickHasMovedOn, TickRateIsThatOfThePcTimer) {
  EXPECT_NEAR(kTicksPerSecond, 18.2065, 0.0001);
  EXPECT_EQ(kTicksPerDay, 1573040u);
}

}  // namespace
