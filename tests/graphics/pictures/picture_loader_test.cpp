/*
 * Follows a picture from the name in a script to a finished page. resolve() drops the folder and
 * the given extension and looks for a file that exists; load() decodes it, lays a difference
 * picture over its base and goes through the cache. Files live in memory and message boxes are
 * recorded, so tests can count reads and choose the answer. The loader keeps a memo of names, a
 * key and the shared cache between calls, so some tests turn the cache off. The cache, its
 * capacity rule and the folder source are then tested on their own.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "common/sjis.h"
#include "graphics/picture_loader.h"
#include "graphics/picture_names.h"
#include "support.h"

namespace sorven::graphics {
namespace {

using testing::MemorySource;
using testing::RecordingBoxes;

std::unique_ptr<Page> filled(int32_t w, int32_t h, uint32_t colour) {
  auto page = makePage(w, h, 32);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) page->row32(y)[x] = colour;
  return page;
}

// With an empty base the picture stands alone; with a name it becomes a difference picture that
// the loader completes from that file.
Bytes rctOf(const Page& page, std::string base = {}) {
  RctOptions options;
  options.baseName = std::move(base);
  return encodeRct(page, options);
}

// A truecolour PNG with alpha: the left column opaque, the right one transparent.
Bytes pngWithAlpha() {
  auto colour = filled(2, 2, 0x336699);
  auto alpha = makePage(2, 2, 8);
  // Maps count the opposite way to PNG alpha: 0 is opaque and 255 transparent.
  alpha->row(0)[1] = alpha->row(1)[1] = 255;
  return *encodePng(*colour, alpha.get());
}

// The quit handler only counts, so a test survives it. It reaches quits through this when called,
// so it does not matter that quits is declared after the loader.
struct LoaderTest : ::testing::Test {
  MemorySource source;
  PictureCache cache{1 << 24};
  RecordingBoxes boxes;
  PictureLoader loader{source, cache, boxes, {"game", [this] { ++quits; }}};
  int quits = 0;
};

TEST(PictureNamesTest, SplitsByCharactersNotBytes) {
  // 0x95 0x5C is one character whose second byte is '\'.
  std::string name = "cg\\\x95\x5C.png";
  // Splitting at bytes would take the second byte of the character for a folder separator and cut
  // the name in half.
  EXPECT_EQ(withoutFolder(name), "\x95\x5C.png");
  EXPECT_EQ(fileNamePart(name), "\x95\x5C");
  EXPECT_EQ(extensionOf(name), ".png");
  // Only the last dot starts the extension.
  EXPECT_EQ(fileNamePart("a.b.rct"), "a.b");
  EXPECT_EQ(extensionOf("noext"), "");
}

TEST_F(LoaderTest, ExtensionOrderIgnoresTheGivenExtension) {
  source.put("bg01.rct", rctOf(*filled(1, 1, 1)));
  EXPECT_EQ(loader.resolve("cg\\bg01.bmp").name, "bg01.rct");
  source.put("bg02.rct", rctOf(*filled(1, 1, 1)));
  source.put("bg02.png", *encodePng(*filled(1, 1, 1)));
  // Both files exist, so this shows that PNG is tried before RCT. The match ignores case, but the
  // result keeps the script's spelling.
  EXPECT_EQ(loader.resolve("BG02").name, "BG02.png");  // the name as the script wrote it
  Resolution missing = loader.resolve("sys\\none.png");
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.name, "none");
}

TEST_F(LoaderTest, TheMemoAnswersRepeatsAndAFailureClearsIt) {
  // An empty file is enough, because resolving only asks whether the file exists.
  source.put("bg01.jpg", {});
  EXPECT_TRUE(loader.resolve("bg01").found);
  source.remove("bg01.jpg");
  EXPECT_EQ(loader.resolve("BG01").name, "bg01.jpg");  // from the memo, without regard to case
  // This failure empties the memo, so bg01 is looked up again below and its removal shows.
  EXPECT_FALSE(loader.resolve("other").found);
  EXPECT_FALSE(loader.resolve("bg01").found);
}

TEST_F(LoaderTest, AlphaMapOfATruecolourPngIsDerived) {
  source.put("chara.png", pngWithAlpha());
  Resolution resolved = loader.resolve("chara_");
  ASSERT_TRUE(resolved.found);
  // No file of this name is stored. The name stands for the map that load() takes out of the
  // transparency of chara.png.
  EXPECT_EQ(resolved.name, "chara_.png");
  auto alpha = loader.load(resolved.name);
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->bpp, 8);
  EXPECT_EQ(alpha->palette[200], 0xC8C8C8u);
  EXPECT_EQ(alpha->row(0)[0], 0);
  EXPECT_EQ(alpha->row(1)[1], 255);
  EXPECT_EQ(loader.info(resolved.name)->fullColour, false);

  // Without transparency there is nothing to derive; JPEG, RCT and RC8 never derive one.
  source.put("plain.png", *encodePng(*filled(2, 2, 5)));
  source.put("art.rct", rctOf(*filled(2, 2, 5)));
  EXPECT_FALSE(loader.resolve("plain_").found);
  EXPECT_FALSE(loader.resolve("art_").found);
}

TEST_F(LoaderTest, AStoredAlphaMapWinsOverTheDerivedOne) {
  source.put("chara.png", pngWithAlpha());
  auto stored = makePage(2, 2, 8);
  stored->row(0)[0] = 77;
  source.put("chara_.png", *encodePng(*stored));
  auto alpha = loader.load(loader.resolve("chara_").name);
  ASSERT_TRUE(alpha);
  // The derived map would have 0 here, as the left column is opaque, so 77 can only come from the
  // stored file.
  EXPECT_EQ(alpha->row(0)[0], 77);
}

// A pixel with red 255 lets the base show through, and 254 is already an ordinary colour. The base
// is 3 wide and the difference 4, so column 3 has nothing to take and stays red.
TEST_F(LoaderTest, PureRedTakesTheBasePixel) {
  auto base = filled(3, 2, 0x0A0B0C);
  source.put("base.rct", rctOf(*base));
  auto difference = filled(4, 1, 0x000000);
  difference->row32(0)[0] = 0xFF0000;  // red 255: replaced
  difference->row32(0)[1] = 0xFE0000;  // red 254: stays
  difference->row32(0)[3] = 0xFF0000;  // outside the base: stays
  source.put("face.rct", rctOf(*difference, "base.rct"));
  auto page = loader.load("face.rct");
  ASSERT_TRUE(page);
  EXPECT_EQ(loader.differenceBaseName(), "base.rct");
  EXPECT_EQ(page->row32(0)[0], 0x0A0B0Cu);
  EXPECT_EQ(page->row32(0)[1], 0xFE0000u);
  EXPECT_EQ(page->row32(0)[3], 0xFF0000u);
}

TEST_F(LoaderTest, AMissingBaseOffersRetryOrQuitAndLoopsEnd) {
  auto difference = filled(1, 1, 0xFF0000);
  source.put("face.rct", rctOf(*difference, "gone.rct"));
  auto page = loader.load("face.rct");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->row32(0)[0], 0xFF0000u);
  // Answering with retry does not ask again while the file is still missing: one box is shown, and
  // the picture comes back with its own pixels.
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, sjis::fromUtf8("差分元画像[gone.rct]が存在しません"));
  EXPECT_EQ(quits, 0);
  boxes.answerRetry = false;
  // A second file name makes sure the picture is really loaded and not answered from the cache.
  source.put("other.rct", rctOf(*difference, "gone.rct"));
  loader.load("other.rct");
  EXPECT_EQ(quits, 1);

  // Two pictures that name each other as base end after a bounded chain.
  source.put("a.rct", rctOf(*difference, "b.rct"));
  source.put("b.rct", rctOf(*difference, "a.rct"));
  // With the cache off no step of the chain can end early on a stored page, so the limit itself
  // has to stop it.
  cache.setCapacity(0);
  EXPECT_TRUE(loader.load("a.rct"));
}

TEST_F(LoaderTest, CacheHitsOnTheSecondLoad) {
  source.put("bg.rct", rctOf(*filled(4, 4, 9)));
  loader.load("bg.rct");
  int reads = source.reads;
  auto again = loader.load("bg.rct");
  EXPECT_EQ(source.reads, reads);
  // One miss and one hit make 50 percent. This is checked before the loads below, which would
  // change the rate.
  EXPECT_EQ(cache.hitRate(), 50);
  EXPECT_EQ(cache.entryCount(), 1u);
  // 4 rows of 16 bytes plus a fixed 632 make 696.
  EXPECT_EQ(cache.totalSize(), 4u * 16 + 632);
  // The copying load hands out its own page; the shared load the cached one.
  again->row32(0)[0] = 1;
  EXPECT_EQ(loader.loadShared("bg.rct")->row32(0)[0], 9u);
  EXPECT_EQ(loader.resolve("bg").name, "bg.rct");
}

TEST_F(LoaderTest, CapacityZeroTurnsTheCacheOff) {
  cache.setCapacity(0);
  source.put("bg.rct", rctOf(*filled(4, 4, 9)));
  loader.load("bg.rct");
  loader.load("bg.rct");
  EXPECT_EQ(cache.entryCount(), 0u);
  // Two loads without a hit also leave the rate at 0.
  EXPECT_EQ(cache.hitRate(), 0);
}

TEST_F(LoaderTest, PngFailuresShowTheirBox) {
  // The signature is complete, so the file passes for a PNG and fails only when its contents are
  // read.
  source.put("bad.png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
  EXPECT_FALSE(loader.load("bad.png"));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].caption, sjis::fromUtf8("PNG エラー"));
  EXPECT_EQ(boxes.shown[0].icon, platform::BoxIcon::Error);
}

TEST_F(LoaderTest, KeyTextUnscramblesAndEmptyTextKeepsTheKey) {
  KeyStream key = deriveKeyStream("k");
  RctOptions options;
  options.scramble = &key;
  source.put("s.rct", encodeRct(*filled(2, 1, 0x123456), options));
  cache.setCapacity(0);
  loader.setKey("k");
  // Empty text must not replace the key, or the picture scrambled with k would no longer come out
  // in its colour.
  loader.setKey("");
  EXPECT_EQ(loader.load("s.rct")->row32(0)[1], 0x123456u);
}

TEST(PictureCacheTest, LeastRecentlyUsedLeavesFirst) {
  auto page = makePage(10, 10, 32);  // 400 + 632 bytes
  PictureCache cache(3 * 1032);
  cache.insert("a", ".rct", *page);
  cache.insert("b", ".rct", *page);
  cache.insert("c", ".rct", *page);
  // The lookup ignores case and makes a the most recent entry. The capacity fits exactly three
  // pages, so inserting d pushes out b, now the oldest.
  cache.lookup("A");
  cache.insert("d", ".rct", *page);
  EXPECT_TRUE(cache.peek("a"));
  EXPECT_FALSE(cache.peek("b"));
  // Pages handed out stay valid after their entry left.
  auto held = cache.lookup("c");
  // 40000 + 632 bytes exceed the whole capacity of 3096, so the page is not stored at all.
  cache.insert("big", ".rct", *makePage(100, 100, 32));
  EXPECT_FALSE(cache.peek("big"));
  cache.clear();
  EXPECT_EQ(held->width, 10);
  // The stride counts and not the width: 5 pixels take 8 bytes. An 8-bit page adds 1024 for its
  // palette of 256 entries.
  EXPECT_EQ(sizeEstimate(*makePage(5, 2, 8)), 8u * 2 + 632 + 1024);
}

// Half the free memory, held between 16 MiB and 256 MiB. Half of 33554431 is 16777215, one below
// the lower limit, and is raised; half of 536870914 is 268435457, one above the upper limit, and
// is cut.
TEST(PictureCacheTest, CapacityFollowsFreeMemory) {
  struct Case { uint64_t free, capacity; };
  for (Case c : {Case{0, 16777216}, Case{33554431, 16777216}, Case{33554432, 16777216}, Case{100000000, 50000000},
                 Case{536870913, 268435456}, Case{536870914, 268435456}, Case{uint64_t{1} << 34, 268435456}})
    EXPECT_EQ(capacityForFreeMemory(c.free), c.capacity) << c.free;

  std::string path = ::testing::TempDir() + "meminfo";
  std::ofstream(path) << "MemTotal:       24000000 kB\nMemFree:   100 kB\nMemAvailable:   1000 kB\n";
  // MemAvailable counts and not MemFree: 1000 kB * 1024 = 1024000 bytes. A file that cannot be
  // opened gives no value.
  EXPECT_EQ(freePhysicalMemory(path.c_str()), 1024000u);
  EXPECT_FALSE(freePhysicalMemory("/nonexistent/meminfo"));
}

TEST(FolderSourceTest, FindsFilesWithoutRegardToCaseAndStaysInTheFolder) {
  auto folder = std::filesystem::path(::testing::TempDir()) / "pictures_folder";
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "BG01.Rct") << "x";
  std::ofstream(folder / "sub" / "inner.png") << "y";
  // This source is rooted in the subfolder, so BG01.Rct really exists one level above it. The
  // refusals below therefore come from the folder limit and not from a missing file.
  FolderPictureSource source(folder / "sub");
  FolderPictureSource top(folder);
  EXPECT_TRUE(top.exists("bg01.rct"));
  EXPECT_EQ(top.readAll("bg01.RCT")->size(), 1u);
  EXPECT_TRUE(source.exists("inner.png"));
  EXPECT_FALSE(source.exists("..\\BG01.Rct"));
  EXPECT_FALSE(source.exists(".."));
}

}  // namespace
}  // namespace sorven::graphics
