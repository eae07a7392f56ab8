// Text drawn with real glyphs of the IPA fonts: face fallback, measuring, the cache rules of
// rasterising, emboldening, and the composition of the effect and the text into a page.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/sjis.h"
#include "graphics/page.h"
#include "text/font_face.h"
#include "text/font_record.h"
#include "text/glyph_cache.h"
#include "text/text_renderer.h"

namespace sorven::text {
namespace {

// Checks text drawing from the choice of a font file to the pixels of a page. A FontRecord names
// face, size, pen and colours; TextRenderer turns a line into an ink mask, taking glyphs from the
// GlyphCache or adding them to it, and renderText blends that mask into a page and reports the
// changed area. Expected values are mostly computed from the mask or the font itself, so the tests
// do not depend on exact glyph shapes. They do need the IPA fonts to be installed.
std::string sj(const char* utf8) { return sjis::fromUtf8(utf8); }

TEST(FontLibrary, WindowsFacesFallBackToTheIpaFaces) {
  FontLibrary fonts;
  struct Case {
    const char* face;
    const char* family;
  } cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"},  {"MS Gothic", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"},
      {"ＭＳ 明朝", "IPAMincho"},      {"@ＭＳ 明朝", "IPAMincho"},  {"MS PMincho", "IPAPMincho"},
      {"IPAGothic", "IPAGothic"},
  };
  // The @ of a vertical face is ignored in the search, so both spellings of the Mincho face find
  // the same family.
  for (const Case& c : cases) EXPECT_EQ(fonts.match(sj(c.face)).family, c.family) << c.face;
  // A face nobody has installed still gets a font that writes Japanese.
  FontLibrary::FaceFile unknown = fonts.match("NoSuchFaceAnywhere");
  EXPECT_FALSE(unknown.path.empty());
  // rfind with position 0 can match at the start alone, which makes it a prefix test.
  EXPECT_EQ(unknown.family.rfind("IPA", 0), 0u) << unknown.family;
}

TEST(FontRecord, MinchoFacesStrikeTwiceAndVerticalFacesGetTheirAt) {
  FontRecord r;
  setFace(r, sj("ＭＳ 明朝"), false);
  EXPECT_EQ(r.doubleStrike, 1);
  setFace(r, sj("ＭＳ ゴシック"), true);
  EXPECT_EQ(r.faceName, "@" + sj("ＭＳ ゴシック"));
  EXPECT_EQ(r.doubleStrike, 0);
  // The face field holds 31 bytes, cut between characters.
  setFace(r, std::string(29, 'a') + sj("明朝"), false);
  // 29 letters and the two bytes of 明 make 31; 朝 would bring it to 33 and is dropped whole.
  EXPECT_EQ(r.faceName, std::string(29, 'a') + sj("明"));
  EXPECT_EQ(r.doubleStrike, 0);
}

class Renderer : public ::testing::Test {
 protected:
  void SetUp() override {
    record.faceName = sj("ＭＳ ゴシック");
    // The key is the face with four times the cell size, because glyphs are drawn at that size and
    // then reduced. A test that changes the face has to reset the cache again.
    cache.reset({record.faceName, record.width * 4, record.height * 4});
  }
  // Renderers made here share the fixture's fonts and cache, so glyphs stored by one remain for
  // the next. The null callback means that nothing is ever being skipped.
  TextRenderer make(TextSettings settings = {}) { return TextRenderer(fonts, cache, settings, nullptr); }
  static int inkOf(const InkMask& mask) {
    // Low mask values are ink and high ones blank, so a pixel counts when it is more than half
    // covered.
    return static_cast<int>(std::count_if(mask.bits.begin(), mask.bits.end(), [](uint8_t m) { return m < 128; }));
  }

  FontLibrary fonts;
  GlyphCache cache;
  FontRecord record;
};

TEST_F(Renderer, AdvancesComeFromTheQuadrupleSizeAndSingleBytesAreOneNarrower) {
  TextRenderer renderer = make();
  Font big(fonts, record.faceName, logFontSize(record, 4));
  // Adding 3 before dividing by 4 rounds up: an extent of 77 to 80 gives 20. The code 0xA082 is あ
  // with its lead byte 82 in the low half.
  const int32_t kana = (big.extent(0xA082) + 3) / 4, letter = (big.extent('A') + 3) / 4 - 1;
  EXPECT_EQ(kana, 20);  // a full-width character of a 20-pixel cell
  EXPECT_EQ(renderer.measureText(record, sj("あA"), true).advance, kana + letter);
  EXPECT_EQ(renderer.advances(), (std::vector<int32_t>{kana, letter}));
  EXPECT_EQ(renderer.measureText(record, sj("あA"), false).height, 20);
}

TEST_F(Renderer, GlyphsAreStoredOnceAndCopiedBackUnchanged) {
  TextRenderer renderer = make();
  const std::string text = sj("あい");
  int32_t advance = renderer.rasteriseLine(record, text);
  EXPECT_EQ(advance, 40);
  // An empty cache already reports 4. A glyph then takes one byte per pixel of its 20 by 20 cell,
  // so two bring it to 804.
  EXPECT_EQ(cache.used(), 4 + 2 * 20 * 20);
  EXPECT_GT(inkOf(renderer.lineMask()), 40);
  // A copy of the first pass, which the second one, now served from the cache, must equal.
  InkMask drawn = renderer.lineMask();
  renderer.rasteriseLine(record, text);
  EXPECT_EQ(cache.used(), 4 + 2 * 20 * 20);
  EXPECT_EQ(renderer.lineMask().bits, drawn.bits);
}

TEST_F(Renderer, AntialiasModeZeroNeverTouchesTheCache) {
  TextRenderer renderer = make();
  renderer.setAntialias(0);
  EXPECT_FALSE(renderer.cacheServes(record));
  renderer.rasteriseLine(record, sj("あい"));
  EXPECT_GT(inkOf(renderer.lineMask()), 40);
  // Still the 4 of an empty cache: nothing was stored, and nothing is marked for saving.
  EXPECT_EQ(cache.used(), 4);
  EXPECT_FALSE(cache.dirty());
}

TEST_F(Renderer, AntialiasModeTwoDrawsAtOneTimesWhileSkipping) {
  bool skipping = true;
  // The callback is asked again at each factor call, so the change of skipping below takes effect
  // without a new renderer.
  TextRenderer renderer(fonts, cache, {}, [&] { return skipping; });
  renderer.setAntialias(2);
  EXPECT_EQ(renderer.factor(), 1);
  skipping = false;
  EXPECT_EQ(renderer.factor(), 4);
}

TEST_F(Renderer, APenLeftOfOrAboveTheMaskDrawsWhatShowsButStoresNothing) {
  TextRenderer renderer = make();
  // A glyph cut by the mask's edge lacks columns or rows. If it were stored, later lines would get
  // the cut glyph back.
  for (auto [x, y] : {std::pair{-5, 0}, {0, -3}}) {
    renderer.rasteriseLine(record, sj("あい"), x, y);
    EXPECT_GT(inkOf(renderer.lineMask()), 40) << x << "," << y;
    EXPECT_EQ(cache.used(), 4) << x << "," << y;
  }
  // The glyphs drawn at the left edge are the same rows shifted.
  InkMask shifted = renderer.lineMask();
  renderer.rasteriseLine(record, sj("あい"), 0, 0);
  for (int32_t r = 0; r < 17; ++r)
    for (int32_t c = 0; c < 40; ++c)
      ASSERT_EQ(shifted.at(c, r), renderer.lineMask().at(c, r + 3)) << c << "," << r;
}

TEST_F(Renderer, BoldGrowsTheInkLeftAndUpwards) {
  TextRenderer plain = make();
  TextSettings boldSettings;
  boldSettings.bold = true;
  TextRenderer bold = make(boldSettings);
  cache.reset({});
  plain.rasteriseLine(record, sj("い"));
  bold.rasteriseLine(record, sj("い"));
  const InkMask &p = plain.lineMask(), &b = bold.lineMask();
  for (int32_t r = 0; r < 19; ++r)
    for (int32_t c = 0; c < 19; ++c) {
      // The smallest of a pixel and its right, lower and diagonal neighbours: one inked pixel also
      // darkens those to its left and above. The loops stop at 19 so that the neighbours stay
      // inside the cell.
      uint8_t expected = std::min({p.at(c, r), p.at(c + 1, r), p.at(c, r + 1), p.at(c + 1, r + 1)});
      ASSERT_EQ(b.at(c, r), expected) << c << "," << r;
    }
}

class Damage final : public graphics::Invalidation {
 public:
  void invalidate(const graphics::Page&, const graphics::Rect& area) override { areas.push_back(area); }
  std::vector<graphics::Rect> areas;
};

// The page pixel after painting mask value m in colour k (B, G, R bytes) over `old`.
uint32_t blended(uint32_t old, int m, uint32_t colourRef) {
  // 254 and 255 both count as blank, just as 0 and 1 below both count as full ink.
  if (m >= 254) return old;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    // Pixel bytes run blue, green, red from the low end, the reverse of the colour value. Red
    // 0x0000FF is picked up at c = 2 and ends as 0xFF0000 in the pixel.
    int channel = static_cast<int>(colourRef >> (8 * (2 - c)) & 0xFF);  // blue is COLORREF's top byte
    int previous = static_cast<int>(old >> (8 * c) & 0xFF);
    // For m = 128, white over black gives (129 * 0 + 128 * 255) >> 8 = 127.
    int v = m <= 1 ? channel : ((m + 1) * previous + (256 - m) * channel) >> 8;
    out |= static_cast<uint32_t>(v) << (8 * c);
  }
  return out;
}

TEST_F(Renderer, StyleZeroPaintsTheShadowThenTheTextAndReportsTheArea) {
  TextRenderer renderer = make();
  auto page = graphics::makePage(100, 50, 32);
  record.x = 10;
  record.y = 5;
  record.color = 0xFFFFFF;
  record.effect = 0x000000FF;  // style 0, red
  Damage damage;
  graphics::Rect out;
  const std::string text = sj("日本");
  int32_t advance = renderer.renderText(record, *page, text, out, damage);
  EXPECT_EQ(advance, 40);
  // The advance stays 40 while the rectangle grows by 3 across and 1 down, so that the shadow is
  // repainted too.
  EXPECT_EQ(out, (graphics::Rect{10, 5, 40 + 3, 20 + 1}));
  ASSERT_EQ(damage.areas.size(), 1u);
  EXPECT_EQ(damage.areas[0], (graphics::Rect{10, 5, 43, 21}));

  const InkMask& mask = renderer.lineMask();
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      uint32_t expected = 0;
      // The shadow is blended first and the text over it; the other order would let red cover the
      // white strokes. The loops visit the whole page, so at() is also asked for places outside
      // the mask and has to answer blank there.
      expected = blended(expected, mask.at(x - 12, y - 6), 0x0000FF);  // shadow at (2, 1)
      expected = blended(expected, mask.at(x - 10, y - 5), 0xFFFFFF);
      ASSERT_EQ(page->row32(y)[x] & 0xFFFFFF, expected) << x << "," << y;
    }
}

TEST_F(Renderer, TextOffThePageIsClippedAndAnEightBitPageIsLeftAlone) {
  TextRenderer renderer = make();
  auto page = graphics::makePage(30, 30, 32);
  record.x = -15;
  record.y = 20;
  record.effect = 0x01000000;  // the ring reaches one pixel around
  Damage damage;
  graphics::Rect out;
  renderer.renderText(record, *page, sj("日本"), out, damage);
  ASSERT_EQ(damage.areas.size(), 1u);
  // The right edge is -15 + 40 + 3 = 28 and the left is cut to 0. The ring starts at 20 - 1 = 19,
  // and the page ends at 30, which leaves 11 rows.
  EXPECT_EQ(damage.areas[0], (graphics::Rect{0, 19, 28, 11}));  // out: x -15 ... 28; the ring: y 19 ...
  auto grey = graphics::makePage(30, 30, 8);
  renderer.renderText(record, *grey, sj("日本"), out, damage);
  EXPECT_TRUE(std::all_of(grey->bits.get(), grey->bits.get() + grey->byteSize(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
// Vertical writing: a column 20 wide, full-width characters upright, half-width ones and
// brackets turned clockwise, drawn left of the pen, and cached as their column rows.
TEST_F(Renderer, ColumnsHoldUprightKanaAndTurnedLetters) {
  TextRenderer across = make();
  across.rasteriseLine(record, sj("あA"));
  // The horizontal line serves as the reference for the column, so the expected shapes come from
  // the same font.
  const InkMask line = across.lineMask();
  const int32_t kana = 20, letter = across.advanceOf(record, 'A');

  record.faceName = "@" + sj("ＭＳ ゴシック");
  // The face name is part of the key, so the vertical face needs a cache of its own.
  cache.reset({record.faceName, record.width * 4, record.height * 4});
  TextSettings settings;
  settings.vertical = true;
  // The mask of a column is as tall as this value, whatever the length of the text.
  settings.clientHeight = 100;
  TextRenderer down = make(settings);
  EXPECT_EQ(down.rasteriseLine(record, sj("あA")), kana + letter);
  const InkMask& column = down.lineMask();
  ASSERT_EQ(column.width, 20);
  ASSERT_EQ(column.height, 100);
  for (int32_t i = 0; i < kana; ++i)
    for (int32_t j = 0; j < 20; ++j) ASSERT_EQ(column.at(j, i), line.at(j, i)) << "あ stands: " << j << "," << i;
  // A clockwise turn: the letter's top row 0 lands at j = 19, the right edge of the column, and
  // its left side comes first going down.
  for (int32_t i = 0; i < letter; ++i)
    for (int32_t j = 0; j < 20; ++j)
      ASSERT_EQ(column.at(j, kana + i), line.at(kana + i, 19 - j)) << "A lies on its side: " << j << "," << i;
  // A column row is 20 bytes and a glyph stores as many rows as it advances, so the turned letter
  // takes letter * 20.
  EXPECT_EQ(cache.used(), 4 + (kana + letter) * 20);
  const InkMask drawn = column;
  down.rasteriseLine(record, sj("あA"));
  EXPECT_EQ(down.lineMask().bits, drawn.bits) << "from the cache, the same column";

  auto page = graphics::makePage(100, 100, 32);
  record.x = 60;
  record.y = 10;
  Damage damage;
  graphics::Rect out;
  down.renderText(record, *page, sj("あA"), out, damage);
  // The pen at 60 is the column's right edge, so its 20 pixels cover x 40 to 59.
  EXPECT_EQ(out, (graphics::Rect{40, 10, 20, kana + letter}));
  int ink = 0;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const bool inked = (page->row32(y)[x] & 0xFF) > 128;
      ink += inked;
      if (inked) {
        ASSERT_TRUE(x >= 40 && x < 60 && y >= 10 && y < 10 + kana + letter) << x << "," << y;
      }
    }
  // Without this, a page left black would pass the loop, which tests just the pixels that are
  // inked.
  EXPECT_GT(ink, 60);
}

}  // namespace sorven::text
