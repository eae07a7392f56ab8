/*
 * Checks single pages first, with their stride, size limits, conversion to 32 bits and wrapping in
 * a QImage, and then the registry that hands out handles for them. A handle is looked up with
 * find(), which gives null once the page is released, even if its slot is in use again. Pages
 * marked as system survive plain releases and the sweep, but not a forced release or releaseAll().
 */
#include <gtest/gtest.h>

#include <new>

#include "graphics/page_builtins.h"
#include "graphics/page_registry.h"
#include "graphics/page_view.h"
#include "platform/qt_image.h"

namespace sorven::graphics {
namespace {

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get 16, while 4
// pixels take 12 and need no padding.
TEST(PageTest, StrideFollowsDepth) {
  struct Case { int32_t width, bpp, stride; };
  for (Case c : {Case{1, 8, 4}, Case{5, 8, 8}, Case{8, 8, 8}, Case{1, 24, 4}, Case{5, 24, 16}, Case{4, 24, 12},
                 Case{5, 32, 20}}) {
    EXPECT_EQ(makePage(c.width, 2, c.bpp)->stride, c.stride) << c.width << "x" << c.bpp;
  }
}

TEST(PageTest, SizesWhoseStrideOverflowsAreOutOfMemory) {
  // The row alone would take 2^30 * 4 = 2^32 bytes. In the next case the row is a modest 2^20
  // bytes, but 2^21 of them make 2^41.
  EXPECT_THROW(makePage(1 << 30, 1, 32), std::bad_alloc);
  EXPECT_THROW(makePage(1 << 20, 1 << 21, 8), std::bad_alloc);
}

TEST(PageTest, NegativeHeightsGiveThatManyRows) {
  auto page = makePage(3, -2, 24);
  EXPECT_EQ(page->height, 2);
  EXPECT_EQ(page->stride, 12);
  // INT32_MIN has no positive counterpart in int32_t, so it cannot be turned into a row count.
  EXPECT_THROW(makePage(1, INT32_MIN, 8), std::bad_alloc);

  PageRegistry pages;
  // The positive height is also written back to the screen, so page and screen agree.
  Screen screen{0, 640, -480};
  createFrontPage(pages, screen);
  EXPECT_EQ(pages.find(screen.front)->height, 480);
  EXPECT_EQ(screen.height, 480);
}

TEST(PageTest, EightBitPagesGetTheGreyRamp) {
  auto page = makePage(3, 3, 8);
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(page->palette[i], i * 0x010101u);
}

TEST(PageTest, ConvertTo32KeepsColoursAndClearsX) {
  // The pixels are left uncleared, so only the one written below has a known value. It becomes
  // 0x1E, 0x14, 0x0A with a zero top byte.
  auto page = makePage(2, 2, 24, false);
  page->keep = 1;
  uint8_t* row1 = page->row(1);
  row1[3] = 10, row1[4] = 20, row1[5] = 30;  // pixel (1, 1): B, G, R
  auto converted = convertTo32(std::move(page));
  EXPECT_EQ(converted->bpp, 32);
  EXPECT_EQ(converted->keep, 1);
  EXPECT_EQ(converted->row32(1)[1], 0x001E140Au);
}

// The image points into the page's own memory, so the page must outlive it. It reads as opaque
// although the page's top byte is 0, and it takes over the page's padded stride of 8 for 5 pixels.
TEST(PageTest, QImageWrapsThePixelsWithoutCopying) {
  auto colour = makePage(3, 2, 32);
  colour->row32(1)[2] = 0x00102030;
  QImage image = platform::imageOver(pageView(*colour));
  EXPECT_EQ(image.constBits(), colour->bits.get());
  EXPECT_EQ(image.pixel(2, 1), 0xFF102030u);
  auto grey = makePage(5, 1, 8);
  grey->row(0)[4] = 9;
  QImage indexed = platform::imageOver(pageView(*grey));
  EXPECT_EQ(indexed.bytesPerLine(), 8);
  EXPECT_EQ(indexed.pixel(4, 0), 0xFF090909u);
}

TEST(PageRegistryTest, ReleasedHandlesStayStaleWhenTheSlotIsReused) {
  PageRegistry pages;
  PageHandle first = pages.create(4, 4, 32);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(pages.release(first), ReleaseResult::Released);
  PageHandle second = pages.create(4, 4, 32);
  EXPECT_NE(second, first);
  EXPECT_EQ(pages.find(first), nullptr);
  EXPECT_NE(pages.find(second), nullptr);
  // The stale handle must not release the new page, even if that page sits in the same slot.
  EXPECT_EQ(pages.release(first), ReleaseResult::NoPage);
  EXPECT_EQ(pages.find(0), nullptr);
  EXPECT_EQ(pages.find(0xFFFFFFFFu), nullptr);
}

// Scripts hold handles as signed integers, so reuse must never push one to zero or below. Each new
// handle is compared with the one before it and with the page kept throughout.
TEST(PageRegistryTest, HandlesStayPositiveAndDistinctOverManyReuses) {
  PageRegistry pages;
  PageHandle kept = pages.create(1, 1, 8);
  PageHandle last = 0;
  for (int i = 0; i < 5000; ++i) {
    PageHandle handle = pages.create(1, 1, 8);
    ASSERT_GT(static_cast<int32_t>(handle), 0);
    ASSERT_NE(handle, last);
    ASSERT_NE(handle, kept);
    last = handle;
    pages.release(handle);
  }
  EXPECT_TRUE(pages.contains(kept));
}

TEST(PageRegistryTest, PagesTogetherStayWithinThePixelBudget) {
  PageRegistry pages;
  // 16384 x 16384 x 4 bytes = 1 GiB each, left uncleared so the test commits no memory.
  PageHandle first = pages.create(16384, 16384, 32, 0, false);
  PageHandle second = pages.create(16384, 16384, 32, 0, false);
  // Two pages of 1 GiB fill the budget exactly, which is still allowed; the next page, however
  // small, is refused until one is released.
  EXPECT_EQ(pages.pixelBytes(), PageRegistry::kPixelBudget);
  EXPECT_THROW(pages.create(1, 1, 8), std::bad_alloc);
  pages.release(first, true);
  EXPECT_NO_THROW(pages.create(1024, 1024, 32));
  pages.release(second, true);
  EXPECT_EQ(pages.pixelBytes(), 1024u * 1024u * 4u);
}

// One page is a system page from creation, one through markAllSystem(), and the last is created
// after that call and stays ordinary.
TEST(PageRegistryTest, SystemPagesSurviveUnforcedReleasesAndTheSweep) {
  PageRegistry pages;
  PageHandle system = pages.create(1, 1, 32, 1);
  PageHandle early = pages.create(1, 1, 8);
  pages.markAllSystem();
  PageHandle ordinary = pages.create(1, 1, 32);
  EXPECT_EQ(pages.release(early), ReleaseResult::Kept);
  pages.releaseUnkept();
  EXPECT_TRUE(pages.contains(system));
  EXPECT_TRUE(pages.contains(early));
  EXPECT_FALSE(pages.contains(ordinary));
  EXPECT_EQ(pages.release(system, true), ReleaseResult::Released);
  // Only early is left, and releaseAll() removes it despite its mark.
  EXPECT_EQ(pages.count(), 1u);
  pages.releaseAll();
  EXPECT_EQ(pages.count(), 0u);
}

// The owner holds a plain pointer to its map, which would dangle if the release did not clear it.
TEST(PageRegistryTest, ReleasingAnAlphaPageDetachesItFromItsOwner) {
  PageRegistry pages;
  PageHandle colour = pages.create(2, 2, 32);
  PageHandle alpha = pages.create(2, 2, 8);
  pages.find(colour)->alpha = pages.find(alpha);
  pages.release(alpha);
  EXPECT_EQ(pages.find(colour)->alpha, nullptr);
}

TEST(PageRegistryTest, HandlesAreListedNewestFirstAndAdoptionConvertsTo32) {
  PageRegistry pages;
  PageHandle a = pages.create(1, 1, 32);
  PageHandle b = pages.adopt(makePage(3, 1, 24));
  PageHandle c = pages.create(1, 1, 8);
  pages.release(a);
  PageHandle d = pages.create(1, 1, 8);
  // Order follows creation and not slots: d comes first even if it took over the slot of a.
  EXPECT_EQ(pages.handles(), (std::vector<PageHandle>{d, c, b}));
  EXPECT_EQ(pages.find(b)->bpp, 32);
  // A stride of 12 fits both depths at this width, so the bpp check above is the one that shows
  // the conversion.
  EXPECT_EQ(pages.find(b)->stride, 12);
}

}  // namespace
}  // namespace sorven::graphics
