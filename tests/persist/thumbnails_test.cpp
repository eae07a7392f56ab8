/*
 * Checks how pages are shrunk to thumbnails and drawn back, first through the plain functions and
 * then through the script built-ins. Source pages are painted so that a pixel's colour tells its
 * coordinates, which lets expected means be written out as sums over the sampled points. The
 * fixture connects the built-ins to a page registry, records redraw areas and script errors, and
 * keeps the captured thumbnail in the snapshot of its Persistence.
 */
#include "persist/thumbnails.h"

#include <gtest/gtest.h>

#include "common/sjis.h"
#include "graphics/page_registry.h"
#include "persist/persistence.h"
#include "support/builtin_runner.h"

namespace sorven::persist {
namespace {

using graphics::Page;

// Pixel (x, y) holds blue x, green y, red x + 10 y.
void paintCoordinates(Page& page) {
  // The largest red value on the 20 x 10 page is 19 + 90 = 109, so nothing wraps in a byte. The
  // fourth byte of a pixel is left alone.
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      uint8_t* p = page.row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(x), p[1] = static_cast<uint8_t>(y), p[2] = static_cast<uint8_t>(x + 10 * y);
    }
}

TEST(Thumbnails, EachCellIsTheMeanOfItsFourSamples) {
  std::unique_ptr<Page> page = graphics::makePage(10, 5, 32);
  paintCoordinates(*page);
  // Two cells of 5 x 5: samples at (1, 1), (2, 3), (3, 4), (4, 2) from each cell's corner.
  Thumbnail t = shrinkPage(*page, {0, 0, 10, 5}, 2, 1);
  ASSERT_EQ(t.pixels.size(), 8u);
  // Bytes run blue, green, red, unused. In the first cell red is sampled as 11, 32, 43 and 24,
  // whose sum 110 shifted right by 2 gives 27: the mean is rounded down.
  EXPECT_EQ(std::vector<int>(t.pixels.begin(), t.pixels.end()),
            (std::vector<int>{(1 + 2 + 3 + 4) >> 2, (1 + 3 + 4 + 2) >> 2, (11 + 32 + 43 + 24) >> 2, 0,
                              (6 + 7 + 8 + 9) >> 2, (1 + 3 + 4 + 2) >> 2, (16 + 37 + 48 + 29) >> 2, 0}));
  // A source rectangle of 3 x 4 from (5, 1) into one pixel: cw 3, ch 4, samples at offsets
  // (0, 0), (1, 2), (1, 3), (2, 1).
  Thumbnail one = shrinkPage(*page, {5, 1, 3, 4}, 1, 1);
  // Offsets are fifths of the cell, rounded down: 3 * 1 / 5 = 0, 3 * 2 / 5 = 1, 3 * 3 / 5 = 1 and
  // 3 * 4 / 5 = 2, so blue is read at x 5, 6, 6 and 7.
  EXPECT_EQ(one.pixels[0], (5 + 6 + 6 + 7) >> 2);
  EXPECT_EQ(one.pixels[1], (1 + 3 + 4 + 2) >> 2);
}

TEST(Thumbnails, DrawingIsClippedToThePage) {
  std::unique_ptr<Page> page = graphics::makePage(4, 4, 32);
  Thumbnail t{2, 2, std::vector<uint8_t>(16, 9)};
  // At (3, -1) the thumbnail's lower left pixel is the one that meets the 4 x 4 page, landing at
  // (3, 0). The returned area is the clipped one, and its width is 0 when nothing was drawn.
  EXPECT_EQ(drawThumbnail(t, *page, 3, -1), (graphics::Rect{3, 0, 1, 1}));
  EXPECT_EQ(page->row(0)[12], 9);
  EXPECT_EQ(page->row(1)[12], 0);
  EXPECT_EQ(drawThumbnail(t, *page, 4, 0).width, 0);
  EXPECT_EQ(drawThumbnail(t, *page, -2, 0).width, 0);
}

// Scripts pass page handles as 32-bit integers, so handles are cast on the way in and out of the
// registry.
class ThumbnailBuiltinsTest : public ::testing::Test {
 protected:
  ThumbnailBuiltinsTest() : persistence(runner.machine, {}) {
    ThumbnailPages access;
    access.find = [this](int32_t handle) { return pages.find(static_cast<graphics::PageHandle>(handle)); };
    // The front handle is looked up at each call, which is why the page can be created after the
    // built-ins are registered.
    access.front = [this] { return pages.find(front); };
    access.invalidate = [this](const Page&, const graphics::Rect& area) { invalidated.push_back(area); };
    registerThumbnailBuiltins(runner.machine, persistence, access, errors);
    front = pages.create(20, 10, 32);
    paintCoordinates(*pages.find(front));
  }
  int32_t handle(graphics::PageHandle h) { return static_cast<int32_t>(h); }

  testing::BuiltinRunner runner;
  RecordingScriptErrors errors;
  graphics::PageRegistry pages;
  Persistence persistence;
  graphics::PageHandle front = 0;
  std::vector<graphics::Rect> invalidated;
};

TEST_F(ThumbnailBuiltinsTest, CaptureTakesTheFrontPageAndZeroRemovesIt) {
  EXPECT_EQ(runner.call("capture_save_thumbnail", {2, 1}), testing::ScriptValue(0));
  // This reference names the live snapshot, so the pixels compared below are those of the capture
  // just made.
  Thumbnail& t = persistence.snapshot().thumbnail;
  ASSERT_EQ(t.width, 2);
  EXPECT_EQ(t.pixels, shrinkPage(*pages.find(front), {0, 0, 20, 10}, 2, 1).pixels);
  graphics::PageHandle target = pages.create(3, 3, 32);
  EXPECT_EQ(runner.call("draw_save_thumbnail", {handle(target), 1, 1}), testing::ScriptValue(0));
  // Byte 4 of row 1 is the blue of pixel (1, 1), where the thumbnail's first pixel was drawn.
  EXPECT_EQ(pages.find(target)->row(1)[4], t.pixels[0]);
  // Column 3 lies just past the 3-pixel page: nothing is drawn and the result is -1, the same as
  // when no thumbnail exists.
  EXPECT_EQ(runner.call("draw_save_thumbnail", {handle(target), 3, 0}), testing::ScriptValue(-1));
  runner.call("capture_save_thumbnail", {0, 0});
  EXPECT_TRUE(persistence.snapshot().thumbnail.empty());
  EXPECT_EQ(runner.call("draw_save_thumbnail", {handle(target), 0, 0}), testing::ScriptValue(-1));
}

TEST_F(ThumbnailBuiltinsTest, MakeThumbnailShrinksClearsTheAlphaAndReportsBadPages) {
  graphics::PageHandle target = pages.create(8, 8, 32);
  graphics::PageHandle alpha = pages.create(8, 8, 8);
  // The alpha page starts at 255 throughout, so zeros found later mark exactly what the call
  // cleared.
  std::fill(pages.find(alpha)->bits.get(), pages.find(alpha)->bits.get() + pages.find(alpha)->byteSize(), 255);
  pages.find(target)->alpha = pages.find(alpha);
  // The arguments are source page and rectangle, then target page, position and size: here two
  // cells at (1, 2).
  EXPECT_EQ(runner.call("make_thumbnail", {handle(front), 0, 0, 10, 5, handle(target), 1, 2, 2, 1}),
            testing::ScriptValue(0));
  Page& t = *pages.find(target);
  EXPECT_EQ(t.row(2)[4 + 2], (11 + 32 + 43 + 24) >> 2);  // the first cell's red, as computed above
  EXPECT_EQ(pages.find(alpha)->row(2)[1], 0);
  // The cleared strip covers x 1 and 2 of row 2; x 3 and the row below must keep their 255.
  EXPECT_EQ(pages.find(alpha)->row(2)[3], 255);
  EXPECT_EQ(pages.find(alpha)->row(3)[1], 255);
  ASSERT_EQ(invalidated.size(), 1u);
  EXPECT_EQ(invalidated[0], (graphics::Rect{1, 2, 2, 1}));


  // Only the cells inside the target are made: the second cell lands at x 0, and a thumbnail
  // of 2^30 x 2^30 costs no more than the target's 64 pixels.
  runner.call("make_thumbnail", {handle(front), 0, 0, 10, 5, handle(target), -1, 4, 2, 1});
  // The thumbnail starts at x -1, so its first cell is off the page and column 0 gets the second
  // cell's red, 130 >> 2 = 32. Column 1 stays unpainted.
  EXPECT_EQ(t.row(4)[2], (16 + 37 + 48 + 29) >> 2);
  EXPECT_EQ(t.row(4)[4 + 2], 0);
  runner.call("make_thumbnail", {handle(front), 0, 0, 20, 10, handle(target), 0, 0, 1 << 30, 1 << 30});
  // The area to redraw is cut to the 8 x 8 target, not the requested size.
  EXPECT_EQ(invalidated.back(), (graphics::Rect{0, 0, 8, 8}));

  graphics::PageHandle grey = pages.create(8, 8, 8);
  // An unknown source handle and then an 8-bit target each give one report. The total of two also
  // shows that the clipped calls above reported nothing.
  runner.call("make_thumbnail", {12345, 0, 0, 10, 5, handle(target), 0, 0, 2, 1});
  runner.call("make_thumbnail", {handle(front), 0, 0, 10, 5, handle(grey), 0, 0, 2, 1});
  ASSERT_EQ(errors.reports.size(), 2u);
  EXPECT_EQ(errors.reports[0], sjis::fromUtf8("make_thumbnail: 作成元ページが存在しません"));
  EXPECT_EQ(errors.reports[1], sjis::fromUtf8("make_thumbnail: 32Bitのみのサポートです"));
}

}  // namespace
}  // namespace sorven::persist
