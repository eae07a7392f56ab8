// The glyph cache in memory and in its .fcd files: the layout byte by byte, files that must not
// be trusted, and which files are read and written when caches are selected and flushed.

#include <gtest/gtest.h>

#include <map>

#include "common/little_endian.h"
#include "text/glyph_cache.h"
#include "text/glyph_cache_store.h"

namespace sorven::text {
namespace {

// Follows glyphs from memory to file bytes and back, first through the cache alone and then
// through the store that swaps caches as the selected key changes. The file tests serialise one
// small glyph, check its place in the layout, and damage single fields to see parsing refuse them.
// The store tests use files held in maps, so a saved cache can be parsed again or replaced by
// broken bytes. A key is selected before glyphs are added, and they are saved on a change of key
// or a flush.
const CacheKey kKey{"Face", 40, 8};  // cell 10 x 2 at 1x
constexpr uint16_t kCode = 0xA082;   // "あ": 0x82 + 256 x 0xA0

GlyphCache cacheWithOneGlyph() {
  GlyphCache cache;
  cache.reset(kKey);
  // The stride is one more than the advance, so the 9 ending each row is padding that must be
  // skipped: the pool receives 1, 2, 3, 4.
  const uint8_t rows[] = {1, 2, 9, 3, 4, 9};  // two rows of two bytes, stride 3
  cache.store(kCode, 2, rows, 3);
  return cache;
}

// The character code indexes two tables: an advance byte at 268 + 41,090 = 41,358 and a 32-bit
// pool offset at 65,804 + 4 x 41,090 = 230,164. Offsets count from the pool's start at 327,960,
// and 0 marks a character without a glyph.
TEST(GlyphCacheFile, LayoutIsTheEnginesByteForByte) {
  std::vector<uint8_t> file = cacheWithOneGlyph().serialise();
  ASSERT_EQ(file.size(), 327'960u + 8u);  // header, then the used pool: 4 unused bytes and 2 x 2
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "Face");
  EXPECT_EQ(loadLe32(file, 260), 40u);
  EXPECT_EQ(loadLe32(file, 264), 8u);
  EXPECT_EQ(file[268 + kCode], 2);
  EXPECT_EQ(loadLe32(file, 65'804 + 4 * kCode), 4u);
  EXPECT_EQ(loadLe32(file, 65'804 + 4 * 0x41), 0u);
  // A pool that has not grown records a whole step of 524,288 here, although the file carries just
  // the 8 used bytes.
  EXPECT_EQ(loadLe32(file, 327'948), 524'288u);
  EXPECT_EQ(loadLe32(file, 327'952), 8u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 327'964, file.end()), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(GlyphCacheFile, ReadsBackWhatWasWrittenWithRoomToGrow) {
  // The serialised bytes are a temporary that is gone after this statement, so the find() below
  // works only if the parsed cache keeps bytes of its own.
  auto read = GlyphCache::parse(cacheWithOneGlyph().serialise(), kKey);
  ASSERT_TRUE(read);
  auto glyph = read->find(kCode);
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->advance, 2);
  EXPECT_EQ(std::vector<uint8_t>(glyph->rows, glyph->rows + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_FALSE(read->find(0x41));
  EXPECT_EQ(read->capacity(), 8 + 524'288);
  EXPECT_FALSE(read->dirty());
}

TEST(GlyphCacheFile, DamagedOrForeignFilesAreRefused) {
  const std::vector<uint8_t> good = cacheWithOneGlyph().serialise();
  // Patches a fresh copy each time, so a refusal can come only from the one changed field.
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> file = good;
    storeLe32(file.data() + at, value);
    return file;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    CacheKey key = kKey;
  } cases[] = {
      {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 327'959)},
      {"pool cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"another face", good, {"Other", 40, 8}},
      {"another cell size", good, {"Face", 40, 12}},
      {"used size below 4", with(327'952, 3)},
      {"used size beyond the file", with(327'952, 9)},
      {"negative used size", with(327'952, 0x80000000u)},
      {"glyph offset beyond the pool", with(65'804 + 4 * kCode, 5)},
      {"glyph offset into the first four bytes", with(65'804 + 4 * kCode, 2)},
      {"negative glyph offset", with(65'804 + 4 * kCode, 0xFFFFFFF0u)},
  };
  // The pool holds 8 bytes, so a used size of 9 is the smallest that overruns it. Offset 5 lies
  // inside the pool, but the glyph's 4 bytes would end at 9.
  for (const Case& c : cases) EXPECT_FALSE(GlyphCache::parse(c.file, c.key)) << c.what;
  std::vector<uint8_t> unterminated = good;
  // The name field is left without a terminating zero, and the key repeats the same 260 letters,
  // so comparing the bytes alone would find no difference.
  std::fill(unterminated.begin(), unterminated.begin() + 260, 'F');
  EXPECT_FALSE(GlyphCache::parse(unterminated, {std::string(260, 'F'), 40, 8}));
}

TEST(GlyphCache, PoolGrowsInStepsUntilATallGlyphFits) {
  GlyphCache cache;
  cache.reset({"Face", 800, 4000});  // 1,000 rows
  std::vector<uint8_t> rows(200 * 1000, 7);
  cache.store(kCode, 200, rows.data(), 200);
  // 200 x 4,000 + 4 + 16 = 800,020 needs one step beyond the first.
  EXPECT_EQ(cache.capacity(), 2 * 524'288);
  // Used space counts the packed rows, 200 x 1,000 bytes, not the larger room reserved while
  // storing.
  EXPECT_EQ(cache.used(), 4 + 200'000);
  EXPECT_EQ(cache.find(kCode)->rows[199'999], 7);
  EXPECT_TRUE(cache.dirty());
}

// Sizes are padded to at least three digits, and a fourth digit is kept rather than cut.
TEST(GlyphCache, FileNamesCarryFaceAndSizes) {
  EXPECT_EQ(cacheFileName({"Face", 80, 160}, false), "fc_Face_080x160.fcd");
  EXPECT_EQ(cacheFileName({"Face", 8, 1000}, true), "fca_Face_008x1000.fcd");
}

class MemoryCacheFiles final : public GlyphCacheFiles {
 public:
  std::map<std::string, std::vector<uint8_t>> shippedFiles, savedFiles;
  int saves = 0;

  std::optional<std::vector<uint8_t>> shipped(const std::string& name) const override { return find(shippedFiles, name); }
  std::optional<std::vector<uint8_t>> saved(const std::string& name) const override { return find(savedFiles, name); }
  bool save(const std::string& name, std::span<const uint8_t> bytes, bool) override {
    ++saves;
    savedFiles[name].assign(bytes.begin(), bytes.end());
    return true;
  }

 private:
  static std::optional<std::vector<uint8_t>> find(const std::map<std::string, std::vector<uint8_t>>& files,
                                                  const std::string& name) {
    auto it = files.find(name);
    // The explicit std::optional gives both arms a common type, which std::nullopt and a vector
    // lack.
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
};

const uint8_t kRows[] = {5, 6, 7, 8};
const std::string kName = "fc_Face_040x008.fcd";

TEST(GlyphCacheStore, AddedGlyphsGoToTheSaveFolderWhenTheCacheChanges) {
  MemoryCacheFiles files;
  GlyphCacheStore store(files, false, false);
  store.select(kKey);
  store.cache().store(kCode, 2, kRows, 2);
  store.select(kKey);  // the same key keeps the cache as it is
  EXPECT_EQ(files.saves, 0);
  store.select({"Face", 40, 12});
  ASSERT_EQ(files.saves, 1);
  // A selected cache without glyphs does not count as empty(); only after flush() below, when none
  // is selected, does it return true.
  EXPECT_TRUE(store.cache().empty() == false && !store.cache().find(kCode));
  auto read = GlyphCache::parse(files.savedFiles.at(kName), kKey);
  ASSERT_TRUE(read && read->find(kCode));

  store.select(kKey);  // read back from the save folder
  ASSERT_TRUE(store.cache().find(kCode));
  store.flush();       // nothing new: nothing written
  EXPECT_EQ(files.saves, 1);
  EXPECT_TRUE(store.cache().empty());
}

TEST(GlyphCacheStore, AShippedCacheIsReadButNeverRewritten) {
  MemoryCacheFiles files;
  files.shippedFiles[kName] = cacheWithOneGlyph().serialise();
  GlyphCacheStore store(files, false, false);
  store.select(kKey);
  ASSERT_TRUE(store.cache().find(kCode));
  // This makes the cache differ from its shipped file, so the flush has something it could write
  // and must still hold back.
  store.cache().store(0x41, 1, kRows, 1);
  store.flush();
  EXPECT_EQ(files.saves, 0);
}

TEST(GlyphCacheStore, DamagedFilesGiveAnEmptyCacheAndSavingCanBeDisabled) {
  MemoryCacheFiles files;
  std::vector<uint8_t> damaged = cacheWithOneGlyph().serialise();
  damaged.resize(1000);
  files.savedFiles[kName] = damaged;
  GlyphCacheStore store(files, false, true);
  store.select(kKey);
  EXPECT_FALSE(store.cache().find(kCode));
  EXPECT_EQ(store.cache().used(), 4);
  store.cache().store(kCode, 2, kRows, 2);
  store.flush();  // LOADSAVEDISABLE
  EXPECT_EQ(files.saves, 0);

  GlyphCacheStore smart(files, true, false);
  smart.select(kKey);
  smart.cache().store(kCode, 2, kRows, 2);
  smart.flush();
  EXPECT_EQ(files.savedFiles.count("fca_Face_040x008.fcd"), 1u);
}

}  // namespace
}  // namespace sorven::text
