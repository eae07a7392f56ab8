#include "shell/script_clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace sorven::shell {
namespace {

TEST(ScriptClock, RateScalesFromItsBaseAndRateOneContinuesWithoutAJump) {
  ScriptClock clock;
  clock.update(1000);
  EXPECT_EQ(clock.now(), 1000);
  clock.setRate(2.0, 1000);  // base 1000, offset kept at 0
  clock.update(1500);
  EXPECT_EQ(clock.now(), 1000 + 1000);
  clock.setRate(1.0, 1500);  // offset = 2000 - 1500
  clock.update(1600);
  EXPECT_EQ(clock.now(), 2100);
}

TEST(ScriptClock, AnyRateAScriptSetsGivesADefinedClock) {
  for (double rate : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
    ScriptClock clock;
    clock.setRate(rate, 10);
    clock.update(5000);  // must not be undefined behaviour (checked under the sanitizers)
    if (rate != rate) {
      EXPECT_EQ(clock.now(), 10) << "NaN scales nothing";
    }
  }
}

}  // namespace
}  // namespace sorven::shell
