// The fixed arithmetic of text: LOGFONT sizes, the 4x4 filter, the effect styles and the mask
// composition. Expected values are worked out by hand from the engine's rules.

#include <gtest/gtest.h>

#include "graphics/page.h"
#include "text/font_face.h"
#include "text/font_record.h"
#include "text/text_renderer.h"

namespace sorven::text {
namespace {

TEST(LogFontSize, OddHeightsWidenAndCharacterHeightAsksForNinetySixPercent) {
  struct Case {
    int32_t height, width, charHeight, factor;
    LogFontSize expected;
  } cases[] = {
      {20, 10, 0, 4, {40, 80}},
      {20, 10, 0, 1, {10, 20}},
      {21, 10, 0, 4, {42, 84}},   // + 4/2
      {21, 10, 0, 1, {10, 21}},   // + 1/2 = 0
      {20, 10, 1, 4, {40, -76}},  // -(80) * 96 / 100 = -76.8, truncated
      {25, 12, 1, 1, {12, -24}},  // width 12 + 0; -(25) * 96 / 100 = -24
  };
  for (const Case& c : cases) {
    FontRecord r;
    r.height = c.height;
    r.width = c.width;
    r.heightIsCharHeight = c.charHeight;
    EXPECT_EQ(logFontSize(r, c.factor), c.expected) << c.height << "x" << c.width << " f" << c.factor;
  }
}

TEST(Filter4x4, SixteenSamplesAndTheCentreFourOnceMoreOverTwenty) {
  InkMask buffer;
  buffer.resize(4, 4);
  auto block = [&](std::initializer_list<std::pair<int, int>> ink) {
    buffer.clear();
    for (auto [x, y] : ink) buffer.bits[static_cast<size_t>(y) * 4 + x] = 0;
    return filter4x4(buffer, 0, 0);
  };
  EXPECT_EQ(block({}), 255);                                // 20 * 255 / 20
  EXPECT_EQ(block({{0, 0}}), 242);                          // 19 * 255 / 20 = 242.25
  EXPECT_EQ(block({{1, 1}}), 229);                          // 18 * 255 / 20 = 229.5
  EXPECT_EQ(block({{1, 1}, {2, 1}, {1, 2}, {2, 2}}), 153);  // 12 * 255 / 20
  buffer.clear();
  std::fill(buffer.bits.begin(), buffer.bits.end(), uint8_t{0});
  EXPECT_EQ(filter4x4(buffer, 0, 0), 0);
  // Samples beyond the buffer carry no ink: a block half outside reads 255 there.
  // Columns 4 and 5 are outside: 8 outer samples and 2 centre ones, 10 * 255 / 20.
  EXPECT_EQ(filter4x4(buffer, 2, 0), 127);
}

TEST(EffectPlan, StylesDrawTheirOffsetsInOrderAndGrowTheRectangle) {
  FontRecord r;
  r.height = 20;  // l = 1, L = 2, b = 2
  auto plan = [&](uint32_t style, bool shadow = true, bool fuchidori = true) {
    r.effect = style << 24 | 0x102030;
    return effectPlan(r, shadow, fuchidori);
  };
  const uint32_t k = 0x102030;
  auto ring = [](int l, uint32_t c) {
    return std::vector<EffectDraw>{{l, l, c}, {-l, l, c}, {l, -l, c}, {-l, -l, c},
                                   {l, 0, c}, {-l, 0, c}, {0, -l, c}, {0, l, c}};
  };
  auto joined = [](std::vector<EffectDraw> a, const std::vector<EffectDraw>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };

  EffectPlan style0 = plan(0);  // the drop shadow goes (h/9, h/18) = (2, 1)
  EXPECT_EQ(style0.draws, (std::vector<EffectDraw>{{2, 1, k}}));
  EXPECT_EQ(std::pair(style0.growWidth, style0.growHeight), std::pair(3, 1));
  EXPECT_EQ(plan(1).draws, ring(1, k));
  EXPECT_EQ(plan(2).draws, joined(ring(1, k), {{2, 2, k}, {2, 1, k}}));
  EXPECT_EQ(plan(8).draws, plan(2).draws);
  EXPECT_EQ(plan(3).draws, joined({{2, 2, k | 0x808080}, {2, 1, k | 0x808080}}, ring(1, k)));
  EXPECT_EQ(plan(4).draws, joined({{2, 2, k | 0x505050}, {2, 2, k | 0x505050}}, ring(1, k)));
  EXPECT_EQ(plan(5).draws, joined({{3, 2, k | 0x505050}, {3, 2, k | 0x505050}}, ring(1, k)));  // one further right
  EXPECT_EQ(plan(6).draws, joined({{2, 2, k}, {2, 2, k}}, ring(1, k)));
  EXPECT_EQ(plan(4, false).draws, ring(1, k));
  EXPECT_EQ(plan(5, true, false).draws, (std::vector<EffectDraw>{{3, 2, k | 0x505050}, {3, 2, k | 0x505050}}));
  EXPECT_EQ(std::pair(plan(4).growWidth, plan(4).growHeight), std::pair(5, 2));
  EXPECT_TRUE(plan(9).draws.empty());
  EXPECT_EQ(plan(127).growWidth, 0);

  r.height = 40;  // l = 2, L = 4, b = 4
  EffectPlan tall = plan(2);
  EXPECT_EQ(tall.draws, joined(ring(2, k), {{4, 4, k}, {4, 2, k}}));
  EXPECT_EQ(std::pair(tall.growWidth, tall.growHeight), std::pair(9, 4));
  r.height = 8;  // l and b never fall below 1
  EXPECT_EQ(plan(0).draws, (std::vector<EffectDraw>{{1, 1, k}}));
}

}  // namespace
}  // namespace sorven::text
