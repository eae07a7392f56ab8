/*
 * Calls the page and picture builtins by name, as a script would, and checks their results, their
 * messages and their effect on the pages. The fixture puts a real page registry, loader and cache
 * behind them, while pictures come from memory and errors, invalidations, sprite lookups and front
 * page changes go to small recorders. Handles are int32_t on the script side and PageHandle in the
 * registry, hence the casts. Messages pile up until reports() reads and empties them, so a check
 * covers the calls since the previous one.
 */
#include <gtest/gtest.h>

#include "common/format.h"
#include "common/sjis.h"
#include "graphics/page_builtins.h"
#include "support/builtin_runner.h"
#include "support.h"

namespace sorven::graphics {
namespace {

using testing::MemorySource;
using testing::RecordingBoxes;

// Keeps the handle and not the page, so an entry can still be compared after the page has changed
// or gone.
struct Invalidations final : Invalidation {
  void invalidate(const Page& page, const Rect& area) override { seen.push_back({page.handle, area}); }
  std::vector<std::pair<PageHandle, Rect>> seen;
};

// A single page plays the sprite source. With inUse at 0 no page counts as used, because no page
// has handle 0.
struct Sprites final : SpriteQueries {
  bool usesAsSource(PageHandle page) const override { return page == inUse; }
  std::optional<PageHandle> sourceOfSprite(int32_t handle) const override {
    return handle == spriteHandle ? std::optional(inUse) : std::nullopt;
  }
  PageHandle inUse = 0;
  int32_t spriteHandle = -1;
};

// The old front page is known only by its handle, so the new one is reduced to its handle too and
// the pair compares as plain numbers.
struct FrontListener final : FrontPageListener {
  void frontPageChanged(PageHandle old, Page& front) override { changes.push_back({old, front.handle}); }
  std::vector<std::pair<PageHandle, PageHandle>> changes;
};

// The front page is made before any builtin is registered, so screen.front names a live page from
// the first call on.
struct PageBuiltinsTest : ::testing::Test {
  PageBuiltinsTest() {
    createFrontPage(pages, screen);
    registerPageBuiltins(builtins.machine, services);
    registerPictureBuiltins(builtins.machine, services);
  }
  int32_t call(const std::string& name, const std::vector<sorven::testing::ScriptValue>& args = {}) {
    return builtins.callInt(name, args);
  }
  // Looks the page up afresh on each use and gives null for a stale handle, so it also serves as
  // an existence check.
  Page* page(int32_t handle) { return pages.find(static_cast<PageHandle>(handle)); }
  // Converts from Shift-JIS because the expected texts are UTF-8 literals. Emptying the list makes
  // a second call return nothing unless something new was reported.
  std::vector<std::string> reports() {
    std::vector<std::string> utf8;
    for (const auto& r : errors.reports) utf8.push_back(sjis::toUtf8(r));
    errors.reports.clear();
    return utf8;
  }

  // Declaration order matters here: the loader is built from source, cache and boxes, and services
  // from the fields before it. The runner comes last and is destroyed first, while what its
  // builtins use still exists.
  PageRegistry pages;
  MemorySource source;
  PictureCache cache{1 << 24};
  RecordingBoxes boxes;
  PictureLoader loader{source, cache, boxes};
  RecordingScriptErrors errors;
  Screen screen;
  Invalidations invalidation;
  Sprites sprites;
  FrontListener front;
  PageServices services{pages, loader, errors, screen, invalidation, sprites, &front, false};
  sorven::testing::BuiltinRunner builtins;
};

using Reports = std::vector<std::string>;

// A side below 1 becomes 1 and is reported, while the other side stays: {0, 10} gives 1 x 10.
// Without a third argument the page has 32 bits; a third argument of 0 gives 8 bits with the grey
// ramp, so entry 128 is 0x808080.
TEST_F(PageBuiltinsTest, CreateReplacesSizesBelowOneAndPicksTheDepth) {
  int32_t handle = call("page_create", {0, 10});
  EXPECT_EQ(reports(), Reports{"page_create : 大きさが０以下のページは作成できません"});
  ASSERT_TRUE(page(handle));
  EXPECT_EQ(page(handle)->width, 1);
  EXPECT_EQ(page(handle)->height, 10);
  EXPECT_EQ(page(handle)->bpp, 32);
  EXPECT_EQ(call("page_len_y", {handle}), 10);

  int32_t grey = call("page_create", {5, 5, 0});
  EXPECT_EQ(page(grey)->bpp, 8);
  EXPECT_EQ(page(grey)->palette[128], 0x808080u);
  call("page_create_withalfa", {-3, 2});
  EXPECT_EQ(reports(), Reports{"page_create_withalfa : 大きさが０以下のページは作成できません"});
}

// The front page and pages marked as system are left alone without a message; a page that a sprite
// draws from is refused with one.
TEST_F(PageBuiltinsTest, ReleaseLeavesSystemPagesAndSpriteSources) {
  call("page_release", {static_cast<int32_t>(screen.front)});
  EXPECT_TRUE(pages.contains(screen.front));
  int32_t early = call("page_create", {2, 2});
  // Marks the pages that exist at this moment, so early is protected but the pages created below
  // are not.
  pages.markAllSystem();
  call("page_release", {early});
  EXPECT_TRUE(page(early));
  EXPECT_TRUE(reports().empty());

  int32_t used = call("page_create", {2, 2});
  sprites.inUse = static_cast<PageHandle>(used);
  call("page_release", {used});
  EXPECT_EQ(reports(), Reports{"page_release : 指定されたページはスプライトに参照されています\n先にスプライトを解放してください"});
  EXPECT_TRUE(page(used));
  sprites.inUse = 0;

  int32_t withAlpha = call("page_create_withalfa", {2, 2});
  int32_t alpha = call("get_alfapage", {withAlpha});
  ASSERT_NE(alpha, 0);
  // The alpha page made together with its colour page is owned by it and goes with it.
  // page_is_exist answers 0 for both without a message, so the single report expected below comes
  // from page_len_x.
  call("page_release", {withAlpha});
  EXPECT_EQ(call("page_is_exist", {withAlpha}), 0);
  EXPECT_EQ(call("page_is_exist", {alpha}), 0);
  EXPECT_EQ(call("page_len_x", {withAlpha}), 0);
  EXPECT_EQ(reports(), Reports{"page_len_x : ページが存在しません"});
  call("page_release", {withAlpha});
  EXPECT_EQ(reports(), Reports{"page_release : ページが存在しません"});
}

TEST_F(PageBuiltinsTest, SetAntidataChecksAndReplaces) {
  int32_t colour = call("page_create_withalfa", {4, 4});
  int32_t owned = call("get_alfapage", {colour});
  // A third argument of 1 does not give an 8-bit page, so this one has the right size but the
  // wrong depth, and small has the right depth but the wrong size.
  int32_t wide = call("page_create", {4, 4, 1});
  int32_t small = call("page_create", {3, 4, 0});
  call("page_set_antidata", {colour, wide});
  call("page_set_antidata", {colour, small});
  call("page_set_antidata", {colour, 12345});
  call("page_set_antidata", {54321, small});
  EXPECT_EQ(reports(), (Reports{"page_set_antidata : αデータのページは８ビットで無いといけません",
                                "page_set_antidata : ページの大きさをそろえる必要が有ります。",
                                "set_antidata : αページが存在しません", "set_antidata : 設定の親ページが存在しません"}));
  // The four refused calls change nothing: the owned map is still attached and no area was
  // invalidated.
  EXPECT_EQ(call("get_alfapage", {colour}), owned);
  EXPECT_TRUE(invalidation.seen.empty());

  int32_t replacement = call("page_create", {4, 4, 0});
  call("page_set_antidata", {colour, replacement});
  EXPECT_FALSE(page(owned));  // it was owned, so it goes
  EXPECT_EQ(call("get_alfapage", {colour}), replacement);
  int32_t another = call("page_create", {4, 4, 0});
  call("page_set_antidata", {colour, another});
  EXPECT_TRUE(page(replacement));  // not owned: it stays
  // Handle 0 detaches the map without a message, unlike the unknown handle 12345 above.
  call("page_set_antidata", {colour, 0});
  EXPECT_EQ(call("get_alfapage", {colour}), 0);
  EXPECT_TRUE(reports().empty());
  // One for each call that took effect: replacement, another and 0.
  EXPECT_EQ(invalidation.seen.size(), 3u);

  // Setting the owned alpha page again keeps it (releasing it first would leave the page
  // pointing at nothing); it is no longer owned, so releasing the page leaves it.
  int32_t again = call("page_create_withalfa", {2, 2});
  int32_t itsOwn = call("get_alfapage", {again});
  call("page_set_antidata", {again, itsOwn});
  EXPECT_EQ(call("get_alfapage", {again}), itsOwn);
  call("page_release", {again});
  EXPECT_TRUE(page(itsOwn));
  EXPECT_TRUE(reports().empty());
}

// 77 is no page handle, so the builtin goes on to the sprite's source page and answers with that
// page's alpha map. If the source has no map, the result is 0 and a message.
TEST_F(PageBuiltinsTest, GetAlfapageOfASprite) {
  int32_t colour = call("page_create_withalfa", {2, 2});
  sprites.inUse = static_cast<PageHandle>(colour);
  sprites.spriteHandle = 77;
  EXPECT_EQ(call("get_alfapage", {77}), static_cast<int32_t>(page(colour)->alpha->handle));
  sprites.inUse = static_cast<PageHandle>(call("page_create", {2, 2}));
  EXPECT_EQ(call("get_alfapage", {77}), 0);
  EXPECT_EQ(reports(), Reports{"get_alfapage : 指定ページが存在しません"});
}

// Only a real change of mode invalidates: the second identical call adds no entry, and the one
// area recorded is as wide as the page.
TEST_F(PageBuiltinsTest, DrawmodeRefusesEightBitPagesAndInvalidatesChanges) {
  int32_t grey = call("page_create", {2, 2, 0});
  call("page_drawmode", {grey, 3});
  EXPECT_EQ(reports(), Reports{"page_drawmode : ８ビットページは変更できません"});
  EXPECT_EQ(page(grey)->draw_mode, 0);
  int32_t colour = call("page_create", {3, 2});
  call("page_drawmode", {colour, 1});
  call("page_drawmode", {colour, 1});
  ASSERT_EQ(invalidation.seen.size(), 1u);
  EXPECT_EQ(invalidation.seen[0].second.width, 3);
  EXPECT_EQ(page(colour)->draw_mode, 1);
}

TEST_F(PageBuiltinsTest, RgbClampsEachComponent) {
  // 300 becomes 255, -5 becomes 0 and 128 stays. Red sits in the lowest byte and blue in the
  // third, so the sum is 255 + 0 * 256 + 128 * 65536.
  EXPECT_EQ(call("rgb", {300, -5, 128}), 255 + 128 * 65536);
  // 999 is cut to 255 and fills the top byte, which makes the result negative as an int32_t.
  EXPECT_EQ(call("rgba", {1, 2, 3, 999}), static_cast<int32_t>(0xFF030201u));
}

// Switching releases the old front page, which page_release would leave alone, marks the new one
// as kept and takes over its size for the screen.
TEST_F(PageBuiltinsTest, SetFrontbufferSwitchesAndReleasesTheOldFront) {
  PageHandle old = screen.front;
  EXPECT_EQ(call("get_frontbuffer"), static_cast<int32_t>(old));
  int32_t next = call("page_create", {800, 600});
  call("set_frontbuffer", {next});
  EXPECT_FALSE(pages.contains(old));
  EXPECT_EQ(call("get_frontbuffer"), next);
  EXPECT_EQ(screen.width, 800);
  EXPECT_EQ(page(next)->keep, 1);
  EXPECT_EQ(front.changes, (std::vector<std::pair<PageHandle, PageHandle>>{{old, PageHandle(next)}}));
  call("set_frontbuffer", {next});  // already the front page: nothing to do
  EXPECT_TRUE(pages.contains(PageHandle(next)));
  // The old front page was released by the first switch, so its handle is stale and is reported
  // instead of becoming the front page.
  call("set_frontbuffer", {static_cast<int32_t>(old)});
  EXPECT_EQ(reports(), Reports{"set_frontbuffer : ページが存在しません"});
}

// A missing picture still yields a valid page, so a script can go on with the handle. The message
// quotes the name without folder and extension: cg\nothing.png is reported as nothing.
TEST_F(PageBuiltinsTest, CreateFileSubstitutesForMissingPictures) {
  int32_t missing = call("page_create_file", {std::string("cg\\nothing.png")});
  int32_t missingAlpha = call("page_create_file_withalfa", {std::string("nothing_")});
  EXPECT_EQ(reports(), (Reports{"page_create_file : ファイル[nothing]が存在しません",
                                "page_create_file_withalfa : ファイル[nothing_]が存在しません"}));
  EXPECT_EQ(page(missing)->bpp, 32);
  EXPECT_EQ(page(missing)->width, 1);
  EXPECT_EQ(page(missingAlpha)->bpp, 8);
  EXPECT_EQ(page(missingAlpha)->alpha, nullptr);
}

TEST_F(PageBuiltinsTest, CreateFileWithAlphaFindsOrMakesTheMap) {
  auto colour = makePage(2, 2, 32);
  colour->row32(0)[0] = 0x123456;
  auto map = makePage(2, 2, 8);
  map->row(1)[1] = 200;
  // This PNG carries its map inside, whereas the RCT file below has none and no separate map file
  // exists for it.
  source.put("chara.png", *encodePng(*colour, map.get()));
  source.put("bg.rct", encodeRct(*colour));

  int32_t chara = call("page_create_file_withalfa", {std::string("chara")});
  ASSERT_TRUE(page(chara) && page(chara)->alpha);
  EXPECT_EQ(page(chara)->row32(0)[0], 0x123456u);
  EXPECT_EQ(page(chara)->alpha->row(1)[1], 200);
  EXPECT_EQ(page(chara)->owns_alpha, 1);

  int32_t bg = call("page_create_file_withalfa", {std::string("bg")});
  ASSERT_TRUE(page(bg)->alpha);
  // The map made for a picture without one is all 0, which means opaque when the page is drawn.
  EXPECT_EQ(page(bg)->alpha->row(0)[0], 0);
  // The builtin without alpha in its name makes no map for the same file.
  EXPECT_EQ(page(call("page_create_file", {std::string("bg")}))->alpha, nullptr);
  EXPECT_TRUE(reports().empty());
}

TEST_F(PageBuiltinsTest, PicQueriesAndTheirMessages) {
  source.put("bg.rct", encodeRct(*makePage(7, 3, 32)));
  EXPECT_EQ(call("pic_is_exist", {std::string("bg")}), 1);
  EXPECT_EQ(call("pic_is_exist", {std::string("nope")}), 0);
  // The given extension is ignored, so bg.png finds bg.rct.
  EXPECT_EQ(call("pic_len_x", {std::string("bg.png")}), 7);
  EXPECT_EQ(call("pic_len_y", {std::string("bg")}), 3);
  EXPECT_TRUE(reports().empty());
  // A missing picture measures 1 and not 0.
  EXPECT_EQ(call("pic_len_y", {std::string("nope")}), 1);
  EXPECT_EQ(reports(), Reports{"pic_len_x : ファイル[nope]が存在しません"});
  services.distributionMode = true;
  // A fresh runner is registered after the flag is set, so the check does not depend on whether
  // the flag is read at registration or at each call. The result stays 1 and only the message
  // goes.
  sorven::testing::BuiltinRunner quiet;
  registerPictureBuiltins(quiet.machine, services);
  EXPECT_EQ(quiet.callInt("pic_len_x", {std::string("nope")}), 1);
  EXPECT_TRUE(reports().empty());
}

TEST_F(PageBuiltinsTest, PicUnpackDrawsThroughTheAlphaMapAndClips) {
  auto picture = makePage(2, 2, 32);
  for (int i = 0; i < 4; ++i) picture->row32(i / 2)[i % 2] = 0x00C86400;  // R 200, G 100, B 0
  auto map = makePage(2, 2, 8);
  map->row(0)[1] = 255;  // transparent
  map->row(1)[0] = 127;  // half: k = 128
  source.put("pic.rct", encodeRct(*picture));
  // The map is found by the picture's name with an underscore added, and need not have the
  // picture's format.
  source.put("pic_.rc8", encodeRc8(*map));
  int32_t target = call("page_create", {3, 3});
  for (int i = 0; i < 9; ++i) page(target)->row32(i / 3)[i % 3] = 0x00204060;

  // At (-1, 1) source column 0 falls off the left edge and column 1 lands on x = 0, rows 1 and 2.
  // What remains is 1 wide and 2 high, and that clipped area is what must be invalidated.
  call("pic_unpack", {target, std::string("pic"), -1, 1});
  const Page& t = *page(target);
  EXPECT_EQ(t.row32(1)[0], 0x00204060u);  // source (1, 0) is transparent
  // source (1, 1) is opaque; (0, 1) lies left of the page
  EXPECT_EQ(t.row32(2)[0], 0x00C86400u);
  EXPECT_EQ(t.row32(0)[0], 0x00204060u);
  ASSERT_EQ(invalidation.seen.size(), 1u);
  EXPECT_EQ(invalidation.seen[0].second.x, 0);
  EXPECT_EQ(invalidation.seen[0].second.y, 1);
  EXPECT_EQ(invalidation.seen[0].second.width, 1);
  EXPECT_EQ(invalidation.seen[0].second.height, 2);

  // Pixel (0, 1) still holds 0x204060, because the first call met a transparent pixel there, so
  // the blend starts from a known colour.
  call("pic_unpack", {target, std::string("pic"), 0, 0});
  // (0, 1) with a = 127: each byte (dst * 128 + src * 129) >> 8.
  uint32_t blended = t.row32(1)[0];
  EXPECT_EQ(blended & 0xFF, (0x60u * 128 + 0x00 * 129) >> 8);
  // Green: 64 * 128 + 100 * 129 = 21092, and shifted right by 8 that is 82. The weights add up to
  // 257, so the expected values are not a plain average.
  EXPECT_EQ(blended >> 8 & 0xFF, (0x40u * 128 + 0x64 * 129) >> 8);
  EXPECT_EQ(blended >> 16 & 0xFF, (0x20u * 128 + 0xC8 * 129) >> 8);

  int32_t grey = call("page_create", {2, 2, 0});
  // Without coordinates the call still reaches the depth check. That message names the file that
  // was found, with its extension, while the one for a missing file has only the name asked for.
  call("pic_unpack", {grey, std::string("pic")});
  call("pic_unpack", {999, std::string("pic")});
  call("pic_unpack", {grey, std::string("none")});
  EXPECT_EQ(reports(), (Reports{"pic_unpack : ファイル[pic.rct]を8bitページに転送しています", "pic_unpack : ページが存在しません",
                                "pic_unpack : ファイル[none]が存在しません"}));
}

TEST_F(PageBuiltinsTest, PicSetKeyReadsScrambledPictures) {
  KeyStream key = deriveKeyStream("door");
  RctOptions options;
  options.scramble = &key;
  auto picture = makePage(1, 1, 32);
  picture->row32(0)[0] = 0x445566;
  source.put("s.rct", encodeRct(*picture, options));
  // The key has to be set before the picture is loaded; decoding with another key gives black
  // pixels instead of 0x445566.
  call("pic_set_key", {std::string("door")});
  EXPECT_EQ(page(call("page_create_file", {std::string("s")}))->row32(0)[0], 0x445566u);
}

}  // namespace
}  // namespace sorven::graphics
