#include "graphics/draw_transform.h"

#include <gtest/gtest.h>

#include <random>

#include "graphics/draw/draw_test_pages.h"
#include "graphics/scale_hq.h"

namespace sorven::graphics {
namespace {

using namespace testing_pages;

template <size_t W, size_t H>
void expectGrid(const Page& page, const uint8_t (&want)[H][W]) {
  for (size_t y = 0; y < H; ++y)
    for (size_t x = 0; x < W; ++x) EXPECT_EQ(want[y][x], page.row(y)[x]) << x << "," << y;
}

// Expected grids worked out independently (python) from the fixed-point formulas.

TEST(SmoothScaler, BilinearInFourteenBitFixedPoint) {
  const uint8_t source[4][5] = {
      {0, 37, 74, 111, 148}, {91, 128, 165, 202, 239}, {182, 219, 0, 37, 74}, {17, 54, 91, 128, 165}};
  auto src = page8(5, 4, [&](int x, int y) { return source[y][x]; });
  // Columns and rows whose source position falls before the first pixel or on the last are dropped.
  const uint8_t want[6][7] = {
      {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0x3F, 0x59, 0x71, 0x8A, 0xA3, 0xBB},
      {0xEE, 0x7C, 0x8E, 0x8A, 0x9C, 0xB5, 0xCD}, {0xEE, 0xB9, 0xAE, 0x38, 0x2D, 0x46, 0x5E},
      {0xEE, 0x76, 0x79, 0x3C, 0x3F, 0x58, 0x70}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
  };
  // Rectangles reaching off their pages are clipped before their centres are taken, so these
  // give the same picture as the exact page-sized ones.
  const std::pair<Rect, Rect> rects[] = {{{0, 0, 5, 4}, {0, 0, 7, 6}}, {{-3, -1, 9, 7}, {-3, -2, 12, 10}}};
  for (const auto& [from, to] : rects) {
    auto dst = page8(7, 6, 0xEE);
    auto drawn = HQGrpModifyCopy(*src, from, *dst, to, 1.5, 1.5, 1);
    expectGrid(*dst, want);
    EXPECT_EQ((Rect{1, 1, 6, 4}), drawn);
  }
}

TEST(SmoothScaler, RefusesMixedDepths) {
  auto grey = page8(4, 4, 1);
  auto full = page32(8, 8, 0xEEu);
  EXPECT_FALSE(HQGrpModifyCopy(*grey, {0, 0, 4, 4}, *full, {0, 0, 8, 8}, 2, 2));
  EXPECT_EQ(0xEEu, px(*full, 3, 3));
}

TEST(SmoothScaler, SamePixelsWhateverTheWorkerCount) {
  std::mt19937 rng(3);
  auto src = page32(200, 301, [&](int, int) { return static_cast<uint32_t>(rng()); });
  std::unique_ptr<Page> first;
  for (double zoom : {1.0, 2.37, 0.61}) {
    for (int workers : {1, 2, 4, 8}) {
      auto dst = page32(480, 700, 0u);
      HQGrpModifyCopy(*src, {3, 0, 190, 301}, *dst, {-5, 2, 480, 700}, zoom, zoom * 1.1, workers);
      if (workers == 1)
        first = std::move(dst);
      else
        EXPECT_TRUE(samePixels(*first, *dst)) << zoom << " with " << workers;
    }
  }
}

TEST(ModifyCopy, WholeTurnAtZoomOneCopiesCentred) {
  auto src = page32(3, 2, [](int x, int y) { return uint32_t(1 + x + 10 * y); });
  auto da = page8(10, 10, 99);
  for (double angle : {0.0, 360.0, -720.0}) {
    auto dst = page32(10, 10, 0u);
    dst->alpha = da.get();
    modifyCopy(*src, {0, 0, 3, 2}, *dst, {2, 2, 6, 5}, angle, 1, 1);
    // Corner moved by ((6 - 3 + 1) / 2, (5 - 2 + 1) / 2) = (2, 2).
    EXPECT_EQ(0u, px(*dst, 3, 4));
    EXPECT_EQ(1u, px(*dst, 4, 4));
    EXPECT_EQ(13u, px(*dst, 6, 5));
    EXPECT_EQ(0u, px(*dst, 7, 5));
    EXPECT_EQ(0, da->row(4)[4]);  // the source has no alpha: drawn area opaque
    EXPECT_EQ(99, da->row(3)[4]);
  }
}

TEST(ModifyCopy, WholeTurnWithZoomUsesTheSmoothScaler) {
  auto src = page8(4, 4, [](int x, int y) { return uint8_t(10 * x + 60 * y); });
  auto dst = page8(8, 8, 0xEE);
  modifyCopy(*src, {0, 0, 4, 4}, *dst, {0, 0, 8, 8}, 720, 2, 2);
  // Blended values between the source pixels: nearest-pixel sampling would give only 0, 10, 20 ...
  const uint8_t want[8][8] = {
      {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {0xEE, 0x11, 0x16, 0x1B, 0x20, 0x25, 0x2A, 0xEE},
      {0xEE, 0x2F, 0x34, 0x39, 0x3E, 0x43, 0x48, 0xEE}, {0xEE, 0x4D, 0x52, 0x57, 0x5C, 0x61, 0x66, 0xEE},
      {0xEE, 0x6B, 0x70, 0x75, 0x7A, 0x7F, 0x84, 0xEE}, {0xEE, 0x89, 0x8E, 0x93, 0x98, 0x9D, 0xA2, 0xEE},
      {0xEE, 0xA7, 0xAC, 0xB1, 0xB6, 0xBB, 0xC0, 0xEE}, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
  };
  expectGrid(*dst, want);

  // 3600000 degrees is ten thousand turns, but its thousandfold does not fit an int: the
  // nearest-pixel mapping draws the corner the scaler would leave.
  auto far = page8(8, 8, 0xEE);
  modifyCopy(*src, {0, 0, 4, 4}, *far, {0, 0, 8, 8}, 3600000, 2, 2);
  EXPECT_EQ(0, far->row(0)[0]);
}

TEST(ModifyCopy, RotationMapsBackInSixteenSixteen) {
  auto src = page8(4, 4, [](int x, int y) { return uint8_t(10 * y + x + 1); });
  struct Case {
    double angle, zx, zy;
    uint8_t want[6][6];
  };
  const Case cases[] = {
      {45, 1, 1,
       {{0, 0, 0, 0, 0, 0},
        {0, 0, 0, 1, 0, 0},
        {0, 0, 21, 12, 3, 0},
        {0, 31, 22, 23, 13, 4},
        {0, 0, 33, 23, 24, 0},
        {0, 0, 0, 34, 0, 0}}},
      {30, 1.5, -1,  // a negative zoom mirrors, even at a whole turn's multiple
       {{0, 0, 0, 0, 0, 0},
        {0, 21, 31, 32, 0, 0},
        {0, 11, 22, 22, 33, 33},
        {1, 11, 12, 23, 23, 24},
        {0, 2, 2, 13, 13, 24},
        {0, 0, 0, 3, 4, 14}}},
  };
  for (const auto& c : cases) {
    auto dst = page8(6, 6, 0);
    modifyCopy(*src, {0, 0, 4, 4}, *dst, {0, 0, 6, 6}, c.angle, c.zx, c.zy);
    expectGrid(*dst, c.want);
  }
}

TEST(ModifyCopy, NothingForTinyZoomsOrThirtyTwoToEight) {
  auto src = page32(4, 4, 5u);
  auto dst = page32(4, 4, 0u);
  EXPECT_FALSE(modifyCopy(*src, {0, 0, 4, 4}, *dst, {0, 0, 4, 4}, 10, 0.002, 1));
  EXPECT_FALSE(modifyCopy(*src, {0, 0, 4, 4}, *dst, {0, 0, 4, 4}, 10, 1, -0.001));
  auto grey = page8(4, 4, 0);
  EXPECT_FALSE(modifyCopy(*src, {0, 0, 4, 4}, *grey, {0, 0, 4, 4}, 10, 1, 1));
  EXPECT_EQ(0u, px(*dst, 1, 1));
}

}  // namespace
}  // namespace sorven::graphics
