/*
 * Checks that the real clock counts milliseconds from its own creation and advances by at least
 * the time slept, while the virtual one starts at a given value and moves by exactly its sleeps.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace sorven::platform {
namespace {

TEST(SystemClock, CountsFromItsCreation) {
  auto clock = makeSystemClock();
  uint32_t first = clock->nowMs();
  EXPECT_LT(first, 1000u);  // not the machine's uptime
  clock->sleepMs(20);
  uint32_t second = clock->nowMs();
  EXPECT_GE(second - first, 20u);
}

TEST(VirtualClock, MovesOnlyBySleeps) {
  VirtualClock clock(100);
  EXPECT_EQ(clock.nowMs(), 100u);
  clock.sleepMs(0);
  EXPECT_EQ(clock.nowMs(), 100u);
  clock.sleepMs(250);
  EXPECT_EQ(clock.nowMs(), 350u);
}

}  // namespace
}  // namespace sorven::platform
