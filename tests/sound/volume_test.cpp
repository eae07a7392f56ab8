// Linear volumes to hundredths of a decibel, the repeat rule, gains and pan.

#include "sound/volume.h"

#include <gtest/gtest.h>

namespace {

using namespace sorven::sound;

TEST(Volume, LinearToAttenuationTruncatesTheDecibels) {
  // 2,000 × log10(v / 1,000), worked by hand and truncated toward zero.
  struct Case {
    int32_t volume, attenuation;
  } cases[] = {{1000, 0},  {2000, 0},  {500, -602},    {650, -374},      {100, -2000},
               {1, -6000}, {0, -10000}, {-5, -10000}, {999, 0}, {10, -4000}};
  for (const Case& c : cases) EXPECT_EQ(attenuationOf(c.volume), c.attenuation) << c.volume;
}

TEST(Volume, TheSameAttenuationIsNeverAppliedTwiceInARow) {
  EXPECT_EQ(nextAppliedAttenuation(-602, -400), -602);
  EXPECT_EQ(nextAppliedAttenuation(-602, -602), -603);
  EXPECT_EQ(nextAppliedAttenuation(0, 0), -1);
  // At the floor the step goes up instead.
  EXPECT_EQ(nextAppliedAttenuation(-10000, -10000), -9999);
}

TEST(Volume, GainsAndPan) {
  EXPECT_EQ(gainOf(0), 1.0f);
  EXPECT_EQ(gainOf(-10000), 0.0f);
  EXPECT_NEAR(gainOf(-2000), 0.1f, 1e-6);
  EXPECT_NEAR(gainOf(-602), 0.5f, 0.001);
  PanGains right = panGainsOf(2000);
  EXPECT_NEAR(right.left, 0.1f, 1e-6);
  EXPECT_EQ(right.right, 1.0f);
  PanGains left = panGainsOf(-10000);
  EXPECT_EQ(left.left, 1.0f);
  EXPECT_EQ(left.right, 0.0f);
  PanGains centre = panGainsOf(0);
  EXPECT_EQ(centre.left, 1.0f);
  EXPECT_EQ(centre.right, 1.0f);
}

}  // namespace
