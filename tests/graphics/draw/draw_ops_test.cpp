/*
 * Checks the drawing operations directly on small pages against values worked out by hand. Most
 * tests build a source and a target with the page fixtures, run one operation and compare single
 * pixels, alpha bytes or the returned area. Transparency runs from 0, which draws fully, to 255,
 * which leaves the target alone, and alpha pages store the same measure per pixel. Blends use
 * integer weights and shifts, so the expected bytes depend on the exact rounding and change if a
 * formula is merely rearranged.
 */
#include "graphics/draw_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/random.h"
#include "graphics/draw/draw_test_pages.h"

namespace sorven::graphics {
namespace {

using namespace testing_pages;

// A pattern that makes every pixel distinct.
uint32_t pattern(int x, int y) { return static_cast<uint32_t>(0x010101 + x * 0x010203 + y * 0x102030 + 0x01000000 * ((x + y) & 7)); }

// Whatever is cut from one rectangle has to be cut from the other, so that the remaining pixels
// still correspond.
TEST(Clip, CopyAreaCases) {
  auto src = makePage(20, 10, 32);
  auto dst = makePage(30, 15, 32);
  struct Case {
    Rect r;
    int dx, dy;
    std::optional<CopyArea> want;
  };
  // In the third row the target corner (-3, -1) loses three columns and one row, which moves the
  // source from (2, 3) to (5, 4) and leaves 5 by 3. The last row ends exactly at column 0, so
  // nothing is visible, and its extreme numbers probe the clipping arithmetic near the int limit.
  const Case cases[] = {
      {{-10, 0, 15, 5}, 5, 0, CopyArea{0, 0, 15, 0, 5, 5}},    // negative source corner
      {{15, 2, 10, 20}, 0, 0, CopyArea{15, 2, 0, 0, 5, 8}},    // source right and bottom edges
      {{2, 3, 8, 4}, -3, -1, CopyArea{5, 4, 0, 0, 5, 3}},      // negative destination corner
      {{0, 0, 20, 10}, 25, 12, CopyArea{0, 0, 25, 12, 5, 3}},  // destination edges
      {{0, 0, 0, 5}, 0, 0, std::nullopt},
      {{20, 0, 5, 5}, 0, 0, std::nullopt},
      {{0, 0, 5, 5}, 30, 0, std::nullopt},
      {{-2147483647, 0, 2147483647, 5}, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = clipCopy(*src, c.r, *dst, c.dx, c.dy);
    ASSERT_EQ(c.want.has_value(), got.has_value()) << c.r.x << "," << c.r.y;
    if (!got) continue;
    EXPECT_EQ(c.want->source(), got->source());
    EXPECT_EQ(c.want->target(), got->target());
  }
}

TEST(PlainCopy, NegativeSourceCornerShiftsTheDestination) {
  auto src = page32(16, 4, pattern);
  auto dst = page32(40, 4, 0u);
  // Width 14 less the ten missing columns leaves four, drawn at 15 to 18; the neighbours 14 and 19
  // must stay zero.
  copyRect(*src, {-10, 0, 14, 1}, *dst, 5, 0);
  // Columns -10 ... -1 do not exist: source column 0 lands at 5 + 10.
  EXPECT_EQ(0u, px(*dst, 14, 0));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(pattern(x, 0), px(*dst, 15 + x, 0));
  EXPECT_EQ(0u, px(*dst, 19, 0));
}

TEST(PlainCopy, OverlapWithinOnePageEqualsCopyThroughBuffer) {
  // One shift per direction, because a copy inside one page must pick its row and column order so
  // that it does not read pixels it has already overwritten. With -5 the target starts at x = -1,
  // so clipping and overlap meet in one case.
  const int shifts[][2] = {{3, 2}, {-3, -2}, {5, 0}, {-5, 0}, {0, 3}, {0, -3}, {-4, 3}, {4, -3}};
  for (int bpp : {32, 8}) {
    for (auto [ox, oy] : shifts) {
      auto page = bpp == 32 ? page32(24, 16, pattern) : page8(24, 16, [](int x, int y) { return uint8_t(x * 7 + y * 31); });
      auto buffer = clone(*page);
      auto want = clone(*page);
      // The reference reads from a separate clone, so its source cannot change during the copy.
      copyRect(*buffer, {4, 4, 12, 8}, *want, 4 + ox, 4 + oy);
      copyRect(*page, {4, 4, 12, 8}, *page, 4 + ox, 4 + oy);
      EXPECT_TRUE(samePixels(*want, *page)) << bpp << " " << ox << "," << oy;
    }
  }
}

TEST(PlainCopy, BetweenDepths) {
  auto grey = page8(2, 1, [](int x, int) { return uint8_t(x ? 9 : 200); });
  // A colour unlike its index shows that the copy goes through the palette and does not just
  // repeat the byte.
  grey->palette[9] = 0x00112233;
  auto full = page32(2, 1, 0xAB000000u);
  copyRect(*grey, {0, 0, 2, 1}, *full, 0, 0);
  EXPECT_EQ(0xABC8C8C8u, px(*full, 0, 0));  // grey ramp entry 200, X byte kept
  EXPECT_EQ(0xAB112233u, px(*full, 1, 0));

  auto back = page8(2, 1, 0);
  setPx(*full, 0, 0, 0x00405060);
  copyRect(*full, {0, 0, 2, 1}, *back, 0, 0);
  EXPECT_EQ(0x40, back->row(0)[0]);  // the red byte
  EXPECT_EQ(0x11, back->row(0)[1]);
}

TEST(PlainCopy, AlphaPagesFollowWhenBothHaveOne) {
  auto src = page32(4, 4, 1u);
  auto dst = page32(4, 4, 2u);
  auto sa = page8(4, 4, 77), da = page8(4, 4, 5);
  src->alpha = sa.get();
  // Only the source has an alpha page here, so the copy has nowhere to put transparency and must
  // still work.
  copyRect(*src, {0, 0, 2, 2}, *dst, 0, 0);
  dst->alpha = da.get();
  copyRect(*src, {0, 0, 2, 2}, *dst, 1, 1);
  // The second copy starts at (1, 1), so column 0 of that row keeps its 5.
  EXPECT_EQ(5, da->row(1)[0]);
  EXPECT_EQ(77, da->row(1)[1]);
}

// Transparency 0 must equal a plain copy and 255 must change nothing. In between the weights are
// 256 - t for the source and t + 1 for the target; they add up to 257, and 255 * 257 >> 8 is still
// 255, so a byte cannot overflow.
TEST(UniformBlend, LimitsAndRounding) {
  auto src = page32(3, 1, [](int x, int) { return 0x00C864FFu - x; });
  auto base = page32(3, 1, 0x0010FF64u);
  auto plain = clone(*base), t0 = clone(*base), t255 = clone(*base), t128 = clone(*base);
  copyRect(*src, {0, 0, 3, 1}, *plain, 0, 0);
  extCopy(*src, {0, 0, 3, 1}, *t0, 0, 0, 0);
  extCopy(*src, {0, 0, 3, 1}, *t255, 0, 0, 255);
  extCopy(*src, {0, 0, 3, 1}, *t128, 0, 0, 128);
  EXPECT_TRUE(samePixels(*plain, *t0));
  EXPECT_TRUE(samePixels(*base, *t255));
  // bytes src FF 64 C8 00, dst 64 FF 10 00: (s*128 + d*129) >> 8 = B1 B2 6C 00
  EXPECT_EQ(0x006CB2B1u, px(*t128, 0, 0));
}

TEST(UniformBlend, FromColourTableShiftsEachProductSeparately) {
  auto src = page8(1, 1, 201);
  auto dst = page32(1, 1, 0x00656565u);  // 101
  extCopy(*src, {0, 0, 1, 1}, *dst, 0, 0, 128);
  // (101*129 >> 8) + (201*128 >> 8) = 50 + 100; one shift of the sum would give 151.
  EXPECT_EQ(0x00969696u, px(*dst, 0, 0));
}

TEST(AlphaComposite, ExtraTransparencyAndDestinationAlpha) {
  auto src = page32(4, 1, 0x00FF8040u);
  auto dst = page32(4, 1, 0x00204060u);
  auto sa = page8(4, 1, [](int x, int) { return uint8_t(std::array{0, 99, 200, 255}[x]); });
  auto da = page8(4, 1, 200);
  src->alpha = sa.get();
  dst->alpha = da.get();
  extCopy(*src, {0, 0, 4, 1}, *dst, 0, 0, 0);
  EXPECT_EQ(0x00FF8040u, px(*dst, 0, 0));  // a = 0: copy
  // a = 99, k = 100: (d*100 + s*157) >> 8 per byte: 60/40 -> 4C, 40/80 -> 67, 20/FF -> A8
  EXPECT_EQ(0x00A8674Cu, px(*dst, 1, 0));
  EXPECT_EQ(0x00204060u, px(*dst, 3, 0));  // a = 255: unchanged
  // D * (a + 1) >> 8: 0, 78, 157, 200
  EXPECT_EQ((std::vector<uint8_t>{0, 78, 157, 200}), std::vector<uint8_t>(da->row(0), da->row(0) + 4));

  // This target has no alpha page. The extra 100 joins the source's own transparency: 99 + 100 + 1
  // = 200 still blends, while 200 + 100 + 1 = 301 is past the limit.
  auto again = page32(4, 1, 0x00204060u);
  extCopy(*src, {0, 0, 4, 1}, *again, 0, 0, 100);  // a + t + 1 >= 255 from a = 200 on
  EXPECT_EQ(0x00204060u, px(*again, 2, 0));
  EXPECT_NE(0x00204060u, px(*again, 1, 0));
}

// Transparencies sit on both sides of the limits where blending turns into a plain copy or into
// nothing. The target's X byte of FF tells the paths apart: a copy replaces it with the palette
// entry's 00, a blend keeps it.
TEST(AlphaComposite, ThroughTheColourTable) {
  auto src = page8(5, 1, 7);
  src->palette[7] = 0x00C08040;
  auto sa = page8(5, 1, [](int x, int) { return uint8_t(std::array{1, 2, 253, 254, 0}[x]); });
  src->alpha = sa.get();
  auto dst = page32(5, 1, 0xFF000000u);
  extCopy(*src, {0, 0, 5, 1}, *dst, 0, 0, 0);
  EXPECT_EQ(0x00C08040u, px(*dst, 0, 0));  // a <= 1: the entry's four bytes
  // a = 2, k = 3: (p*254 + 0*3) >> 8: 40 -> 3F, 80 -> 7F, C0 -> BE; X stays
  EXPECT_EQ(0xFFBE7F3Fu, px(*dst, 1, 0));
  EXPECT_EQ(0xFF000000u, px(*dst, 3, 0));  // a >= 254: unchanged
  auto t1 = page32(5, 1, 0xFF000000u);
  // The extra 1 moves each pixel one step: transparency 0 becomes k = 2 and 253 becomes k = 255.
  extCopy(*src, {0, 0, 5, 1}, *t1, 0, 0, 1);
  EXPECT_EQ(0x00C08040u, px(*t1, 4, 0));  // k = 2: still a copy
  EXPECT_EQ(0xFF000000u, px(*t1, 2, 0));  // k = 255: unchanged
}

// Every target byte is 0x50, so each result byte depends on one source byte alone. Each mode also
// runs at t = 255, where the target has to come back unchanged.
TEST(Compose, DrawModes) {
  auto src = page32(1, 1, 0x10C87850u);  // bytes 50 78 C8 10
  struct Case {
    int mode, t;
    uint32_t want;
  };
  const Case cases[] = {
      {1, 0, 0x60FFC8A0u},    // min(255, d + s), d = 50 each byte
      {1, 100, 0x59C99880u},  // d + (s*155 >> 8): 50+30, 50+48, 50+79, 50+09
      {1, 255, 0x50505050u},
      {3, 0, 0x503E2519u},    // k = 1: (d + 255*(d*(s+1) >> 8)) >> 8, X kept
      {3, 255, 0x50505050u},  // k = 256: unchanged
      {4, 0, 0x50C87850u},    // max
      {4, 128, 0x508C6450u},  // (128*max + 128*d) >> 8
      {4, 255, 0x50505050u},
  };
  for (const auto& c : cases) {
    // The mode is a property of the source page, not an argument of compose, so it has to be set
    // before the call.
    src->draw_mode = c.mode;
    auto dst = page32(1, 1, 0x50505050u);
    compose(*src, {0, 0, 1, 1}, *dst, 0, 0, c.t);
    EXPECT_EQ(c.want, px(*dst, 0, 0)) << "mode " << c.mode << " t " << c.t;
  }
}

TEST(Compose, NormalModeAndDestinationAlpha) {
  auto src = page32(2, 1, 0x00FFFFFFu);
  auto dst = page32(2, 1, 0u);
  auto da = page8(2, 1, 200);
  dst->alpha = da.get();
  // The source has no alpha page, so t alone scales the target's transparency: at 0 the drawn
  // pixels become opaque.
  compose(*src, {0, 0, 2, 1}, *dst, 0, 0, 0);
  EXPECT_EQ(0x00FFFFFFu, px(*dst, 0, 0));
  EXPECT_EQ(0, da->row(0)[1]);

  std::fill(da->row(0), da->row(0) + 2, 200);
  compose(*src, {0, 0, 1, 1}, *dst, 1, 0, 128);
  EXPECT_EQ(100, da->row(0)[1]);  // 200 * 128 >> 8
  EXPECT_EQ(200, da->row(0)[0]);
}

TEST(MaskedFill, CoverageLimitsAndAlpha) {
  auto dst = page32(4, 1, 0x77102030u);
  auto da = page8(4, 1, 255);
  dst->alpha = da.get();
  // Mask bytes are transparencies: 0 and 1 paint the full colour and 254 leaves the pixel as it
  // was.
  const uint8_t mask[4] = {0, 1, 127, 254};
  maskedFill(*dst, 0, 0, {mask, 4, 1, 4}, 0x0000FF);  // red
  EXPECT_EQ(0x77FF0000u, px(*dst, 0, 0));
  EXPECT_EQ(0x77FF0000u, px(*dst, 1, 0));
  EXPECT_EQ(0x77881018u, px(*dst, 2, 0));  // e = 128: (128*d + 129*c) >> 8
  EXPECT_EQ(0x77102030u, px(*dst, 3, 0));
  // Starting from 255, the target's transparency ends up equal to the mask byte, as 255 * (127 +
  // 1) >> 8 = 127 shows.
  EXPECT_EQ((std::vector<uint8_t>{0, 1, 127, 254}), std::vector<uint8_t>(da->row(0), da->row(0) + 4));
}

TEST(MaskedFill, MaskCutAtThePageCorner) {
  auto dst = page32(2, 2, 0x00FFFFFFu);
  // Stride 4 with padding; only mask (1, 1), (2, 1) land on the page, at (0, 0) and (1, 0).
  const uint8_t mask[8] = {0, 0, 0, 9, 255, 0, 255, 9};
  // The returned rectangle is the clipped mask, including pixel (1, 0), where the mask's 255 draws
  // nothing.
  auto drawn = maskedFill(*dst, -1, -1, {mask, 3, 2, 4}, 0);
  EXPECT_EQ((Rect{0, 0, 2, 1}), drawn);
  EXPECT_EQ(0x00000000u, px(*dst, 0, 0));
  EXPECT_EQ(0x00FFFFFFu, px(*dst, 1, 0));
  EXPECT_EQ(0x00FFFFFFu, px(*dst, 0, 1));
}

TEST(Fills, Formulas) {
  // Script colours carry blue in the high byte and red in the low one, the reverse of a pixel
  // word, so a fill writes 0x204080. The X byte is kept.
  const int32_t colour = 0x804020;  // red 20, green 40, blue 80
  auto page = page32(1, 1, 0x99C06010u);
  boxFill(*page, {0, 0, 1, 1}, colour);
  EXPECT_EQ(0x99204080u, px(*page, 0, 0));

  struct Case {
    uint32_t before;
    int t;
    uint32_t want;
  };
  // At t = 127 the old byte weighs 128 and the colour 129: for red (0xC0 * 128 + 0x20 * 129) >> 8
  // = 0x70.
  for (const Case& c : {Case{0x11C06010u, 0, 0x11204080u}, Case{0x11C06010u, 255, 0x11C06010u},
                        Case{0x11C06010u, 127, 0x11705048u}}) {
    setPx(*page, 0, 0, c.before);
    extBoxFill(*page, {0, 0, 1, 1}, colour, c.t);
    EXPECT_EQ(c.want, px(*page, 0, 0)) << c.t;
  }

  setPx(*page, 0, 0, 0x00C06010u);
  mulBoxFill(*page, {0, 0, 1, 1}, colour);  // (c + 1) * d >> 8: 10*81, 60*41, C0*21
  EXPECT_EQ(0x00181808u, px(*page, 0, 0));

  setPx(*page, 0, 0, 0x00808040u);
  // blue 40 under 128: 2*64*0/255 = 0; green 80 with 40: 2*(128+64-32)-255 = 41; red 80 with
  // 80: 2*(128+128-64)-255 = 129, not 128
  overlayBoxFill(*page, {0, 0, 1, 1}, 0x004080);
  EXPECT_EQ(0x00814100u, px(*page, 0, 0));
  // The previous fill changed the pixel, so it is set again to give both overlay cases the same
  // start.
  setPx(*page, 0, 0, 0x00808040u);
  overlayBoxFill(*page, {0, 0, 1, 1}, 0xC08080);  // blue: 2*64*192/255 = 96
  EXPECT_EQ(0x00818160u, px(*page, 0, 0));

  setPx(*page, 0, 0, 0x12C06010u);
  reverseRect(*page, {0, 0, 1, 1});
  EXPECT_EQ(0x123F9FEFu, px(*page, 0, 0));

  auto grey = page8(2, 1, 10);
  // The rectangle is wider than the page and is clipped to one pixel. An 8-bit page takes the
  // colour's low byte, 0xC8 = 200.
  extBoxFill(*grey, {1, 0, 5, 1}, 0x1234C8, 63);  // k = 64: (64*10 + 193*200) >> 8
  EXPECT_EQ(10, grey->row(0)[0]);
  EXPECT_EQ(153, grey->row(0)[1]);
}

TEST(Sepia, TintsPixelsOrTheColourTable) {
  const int32_t dark = 0x000A14, bright = 0xA0C8F0;  // (20, 10, 0) and (240, 200, 160)
  auto page = page32(1, 1, 0x0064320Au);            // R 100, G 50, B 10
  sepia(*page, {0, 0, 1, 1}, dark, bright, std::nullopt);
  // The pixel lands about a fifth of the way from dark to bright: 20 + 220 / 5 = 64, 10 + 190 / 5
  // = 48 and 0 + 160 / 5 = 32.
  EXPECT_EQ(0x00403020u, px(*page, 0, 0));  // o = 411: R 64, G 48, B 32
  setPx(*page, 0, 0, 0x0064320A);
  sepia(*page, {0, 0, 1, 1}, dark, bright, 128);
  EXPECT_EQ(0x00523115u, px(*page, 0, 0));  // h = 129: R 82, G 49, B 21

  auto grey = page8(2, 2, 200);
  auto changed = sepia(*grey, {0, 0, 1, 1}, dark, bright, std::nullopt);
  EXPECT_EQ(200, grey->row(0)[0]);
  EXPECT_EQ(0x00AA8B6Du, grey->palette[200]);  // R 170, G 139, B 109
  // On an 8-bit page the tint goes into the palette and the pixel bytes stay. Every pixel may then
  // look different, so the whole page is returned although only one pixel was asked for.
  EXPECT_EQ((Rect{0, 0, 2, 2}), changed);
}

TEST(Points, GetAndSet) {
  auto page = page32(2, 2, 0x00112233u);
  EXPECT_EQ(0x332211, pointGet(*page, 1, 1));
  // Colours fill 24 bits at most, so -1 cannot be mistaken for one.
  EXPECT_EQ(-1, pointGet(*page, -1, 0));
  EXPECT_EQ(-1, pointGet(*page, 2, 0));
  EXPECT_FALSE(pointSet(*page, 0, 2, 0));
  pointSet(*page, 0, 1, 0x0000FF);
  EXPECT_EQ(0x00FF0000u, px(*page, 0, 1));
  auto grey = page8(1, 1, 0);
  pointSet(*grey, 0, 0, 0x1234C8);
  // The low byte 0xC8 is stored as the pixel and read back through the grey palette, giving three
  // equal bytes.
  EXPECT_EQ(0xC8C8C8, pointGet(*grey, 0, 0));
}

TEST(EightBitCopies, MultiplyLimits) {
  // Holds each byte value once, so both limits are checked over the full range. A source of 0
  // blackens in mulCopy and changes nothing in revMulCopy; 255 keeps the target in the first and
  // gives 255 in the second.
  auto dst0 = page8(256, 1, [](int x, int) { return uint8_t(x); });
  for (uint8_t s : {0, 255}) {
    auto src = page8(256, 1, s);
    auto rev = clone(*dst0), mul = clone(*dst0);
    revMulCopy(*src, {0, 0, 256, 1}, *rev, 0, 0);
    mulCopy(*src, {0, 0, 256, 1}, *mul, 0, 0);
    for (int d = 0; d < 256; ++d) {
      EXPECT_EQ(s == 0 ? d : 255, rev->row(0)[d]);
      EXPECT_EQ(s == 0 ? d >> 8 : d, mul->row(0)[d]);  // d * 1 >> 8 and d * 256 >> 8
    }
  }
}

// Like grp_copy, the multiplying copies carry the alpha rectangle along when both pages have
// one, and leave a lone alpha page alone.
TEST(EightBitCopies, CopyTheAlphaRectangleWhenBothPagesHaveOne) {
  using Op = Changed (*)(const Page&, const Rect&, Page&, int32_t, int32_t);
  for (Op op : {Op(mulCopy), Op(revMulCopy)}) {
    auto src = page8(3, 3, 255), dst = page8(3, 3, 100);
    auto sa = page8(3, 3, [](int x, int y) { return uint8_t(10 * x + y); }), da = page8(3, 3, 7);
    src->alpha = sa.get();
    dst->alpha = da.get();
    // Source (1, 0) lands on (0, 1), so target row 0 and column 2 lie outside the copy and must
    // keep 7.
    op(*src, {1, 0, 2, 2}, *dst, 0, 1);
    EXPECT_EQ(7, da->row(0)[0]);
    EXPECT_EQ(10, da->row(1)[0]);  // source alpha (1, 0)
    EXPECT_EQ(21, da->row(2)[1]);  // source alpha (2, 1)
    EXPECT_EQ(7, da->row(1)[2]);

    dst->alpha = nullptr;
    auto before = clone(*sa);
    // Runs the copy the other way, from a page that now lacks an alpha page to one that has it.
    op(*dst, {0, 0, 3, 3}, *src, 0, 0);
    EXPECT_TRUE(samePixels(*before, *sa));
  }
}

TEST(Swap, ExchangesPixelsAndAlpha) {
  auto a = page32(4, 4, 1u), b = page32(4, 4, 2u);
  auto aa = page8(4, 4, 10), ba = page8(4, 4, 20);
  a->alpha = aa.get();
  b->alpha = ba.get();
  // Pixels are checked inside and outside both rectangles: (2, 2) on the first page and (1, 1) on
  // the second must not move.
  auto area = swapRects(*a, {0, 0, 2, 2}, *b, 2, 2);
  ASSERT_TRUE(area);
  EXPECT_EQ(2u, px(*a, 1, 1));
  EXPECT_EQ(1u, px(*a, 2, 2));
  EXPECT_EQ(1u, px(*b, 3, 3));
  EXPECT_EQ(2u, px(*b, 1, 1));
  EXPECT_EQ(20, aa->row(0)[0]);
  EXPECT_EQ(10, ba->row(3)[3]);
  EXPECT_EQ((Rect{0, 0, 2, 2}), area->source());
}

// Reads four bytes per pixel, so it is meant for 32-bit pages only.
std::vector<uint32_t> rowOf(const Page& p, int y) {
  std::vector<uint32_t> r;
  for (int x = 0; x < p.width; ++x) r.push_back(px(p, x, y));
  return r;
}

TEST(ModCopy, ErrorAccumulatorSampling) {
  // Each pixel holds its column plus one, so the output lists directly which source columns were
  // sampled.
  auto src = page32(5, 1, [](int x, int) { return uint32_t(x + 1); });
  struct Case {
    int sw, dw;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {5, 2, {2, 4}},              // shrinking samples pixels 1 and 3
      {3, 4, {1, 2, 2, 3}},        // enlarging repeats
      {2, 5, {1, 1, 2, 2, 2}},     // beyond 2x the last pixel holds
      {5, 5, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    auto dst = page32(c.dw, 1, 0u);
    modCopy(*src, {0, 0, c.sw, 1}, *dst, {0, 0, c.dw, 1});
    EXPECT_EQ(c.want, rowOf(*dst, 0)) << c.sw << "->" << c.dw;
  }
  // A target cut by the page edge removes the matching share of the source: 4 -> 8 with the
  // left half of the target off the page draws the right half of the source.
  auto dst = page32(4, 1, 0u);
  // Source columns 1 to 4 hold 2 to 5. Half of the eight target columns are off the page, so only
  // 4 and 5 remain, each drawn twice.
  modCopy(*src, {1, 0, 4, 1}, *dst, {-4, 0, 8, 1});
  EXPECT_EQ((std::vector<uint32_t>{4, 4, 5, 5}), rowOf(*dst, 0));
}

TEST(AlphaTables, MapAndTabledCopy) {
  std::vector<int32_t> elements(256);
  // Element 22 is 256 and becomes 255, element 23 is 254 and passes unchanged, and element 151 is
  // -2 and becomes 0.
  for (int i = 0; i < 256; ++i) elements[i] = 300 - 2 * i;  // clamps to 255 below 23, to 0 above 150
  auto table = clampedTable(elements);
  EXPECT_EQ(255, table[0]);
  EXPECT_EQ(254, table[23]);
  EXPECT_EQ(0, table[200]);

  auto base = page8(3, 2, [](int x, int) { return uint8_t(std::array{0, 101, 200}[x]); });
  // The two pages share only a 2 by 2 area, so the third row must keep its 9. The byte 101 maps to
  // 300 - 202 = 98.
  auto mapped = page8(2, 3, 9);
  makeAlphaTable(*base, *mapped, table);
  EXPECT_EQ(255, mapped->row(0)[0]);
  EXPECT_EQ(98, mapped->row(1)[1]);
  EXPECT_EQ(9, mapped->row(2)[0]);  // outside the common area

  auto src = page32(3, 2, 0x00FFFFFFu);
  auto dst = page32(3, 2, 0u);
  alphaTabledCopy(*src, {0, 0, 3, 1}, *dst, 0, 0, *base, table);
  EXPECT_EQ(0u, px(*dst, 0, 0));           // transparency 255
  EXPECT_EQ(0x009D9D9Du, px(*dst, 1, 0));  // k = 99: 255 * 158 >> 8 = 157
  EXPECT_EQ(0x00FFFFFFu, px(*dst, 2, 0));  // transparency 0
  // The transparency comes from the page passed as an argument; the source must not be left with
  // an alpha link after the call.
  EXPECT_EQ(nullptr, src->alpha);
}

// Each pixel of the table page indexes the elements. The element's top four bits choose the
// operation, the next four a strength, and the low 24 bits a colour in pixel order, unlike the
// script colours used by the fills.
TEST(Fuchidori, Operations) {
  auto src = page32(1, 1, 0x00C86432u);  // B 32, G 64, R C8
  auto sa = page8(1, 1, 100);
  struct Case {
    uint32_t element;
    uint32_t want;
    int wantAlpha;  // with alpha pages on both sides
  };
  // The three operations that start from the source also take over its transparency of 100, while
  // those working on the target keep 60. In the blend, strength 5 gives the blue byte (80 * 5 + 50
  // * 10) / 15 = 60.
  const Case cases[] = {
      {0x00000000, 0x00C86432, 100},
      {0x05000000, 0x00B06D3C, 100},  // v = 5: (d*5 + s*10) / 15, d = 50 80 80 (B G R)
      {0x1000A000, 0x00C8FF32, 100},  // colour + src: G A0 + 64 -> FF
      {0x20101010, 0x00B85422, 100},  // src - colour
      {0x30FFFFFF, 0x00808050, 60},   // unchanged
      {0x50101010, 0x00909060, 60},   // colour + dst
      {0x60FFFFFF, 0x00000000, 60},   // dst - colour, floored
      {0x70FFFFFF, 0x00808050, 60},
      {0x80123456, 0x00123456, 23},   // dst alpha * src alpha >> 8
      {0x83123456, 0x00123456, 51},   // min(60, min(100, 17 * 3))
      {0xC0123456, 0x00808050, 60},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> elements(256, 0);
    elements[7] = static_cast<int32_t>(c.element);
    auto table = page8(1, 1, 7);
    // Pixels must come out the same with and without alpha pages; when they are detached, da has
    // to keep its 60.
    for (bool alpha : {false, true}) {
      auto dst = page32(1, 1, 0x00808050u);
      auto da = page8(1, 1, 60);
      src->alpha = alpha ? sa.get() : nullptr;
      dst->alpha = alpha ? da.get() : nullptr;
      fuchidoriCopy(*src, *dst, *table, 0, 0, elements);
      EXPECT_EQ(c.want, px(*dst, 0, 0)) << std::hex << c.element;
      EXPECT_EQ(alpha ? c.wantAlpha : 60, da->row(0)[0]) << std::hex << c.element;
    }
  }
}

TEST(Mosaic, BlocksCentredWithTheMachineGenerator) {
  auto src = page32(4, 4, [](int x, int y) { return uint32_t((100 + y) << 16 | (50 + x) << 8 | (10 * x + y)); });
  auto dst = page32(4, 4, 0xEE000000u);
  ScriptRandom random;
  // The expected words hold for this seed only, so it must be set right before the call.
  random.seed(1);
  makeMosaic(*src, {0, 0, 4, 4}, *dst, 0, 0, 3, random);
  // Worked out independently (python) from the block layout and the generator.
  const uint32_t a = 0xEE65330F, b = 0xEE65351F, c = 0xEE673310, d = 0xEE673521;
  // Blocks of three in a 4 by 4 area leave a remainder one pixel wide at the right and bottom. In
  // the first block red 101 and green 51 are those of source pixel (1, 1), its middle. The 0xEE
  // byte comes from the target.
  const uint32_t want[4][4] = {{a, a, a, b}, {a, a, a, b}, {a, a, a, b}, {c, c, c, d}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(want[y][x], px(*dst, x, y)) << x << "," << y;
  // A block size of 0 is refused with an empty result.
  EXPECT_FALSE(makeMosaic(*src, {0, 0, 4, 4}, *dst, 0, 0, 0, random));
}

// The mosaic constants were worked out from this generator, so a change in the sequence breaks
// them as well.
TEST(ScriptRandomGenerator, KnownSequence) {
  ScriptRandom random;
  random.seed(1);
  EXPECT_EQ(41, random.next());
  EXPECT_EQ(18467, random.next());
  EXPECT_EQ(6334, random.next());
}

}  // namespace
}  // namespace sorven::graphics
