// Start-up prebuilding of glyph cache files with the IPA Gothic face: what is drawn, that it
// matches what the renderer stores for the same character, and when nothing is written.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "common/sjis.h"
#include "text/glyph_prebuild.h"
#include "text/text_renderer.h"

namespace sorven::text {
namespace {

// Runs the prebuild against files held in maps and looks at what it leaves there. Settings go in
// with a font library, and the saved file is parsed back under a key of four times the cell size,
// then compared with glyphs the text renderer draws into a separate cache. Saving also records
// whether creation of the folder was requested. The refusal cases share one set of files, so their
// order matters: each step builds on what the earlier ones left.
struct MemoryFiles final : GlyphCacheFiles {
  std::optional<std::vector<uint8_t>> shipped(const std::string& name) const override { return find(shippedFiles, name); }
  std::optional<std::vector<uint8_t>> saved(const std::string& name) const override { return find(savedFiles, name); }
  bool save(const std::string& name, std::span<const uint8_t> bytes, bool createFolder) override {
    folderCreated = createFolder;
    savedFiles[name].assign(bytes.begin(), bytes.end());
    return true;
  }
  static std::optional<std::vector<uint8_t>> find(const std::map<std::string, std::vector<uint8_t>>& files,
                                                  const std::string& name) {
    auto it = files.find(name);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
  std::map<std::string, std::vector<uint8_t>> shippedFiles, savedFiles;
  bool folderCreated = false;
};

// Face and file names are Shift-JIS bytes, so both are converted before they are compared or used
// as map keys.
const std::string kGothic = sjis::fromUtf8("ＭＳ ゴシック");
const std::string kName = sjis::fromUtf8("fc_ＭＳ ゴシック_040x080.fcd");

TEST(GlyphPrebuild, TheCommonListHas2222DistinctCharacters) {
  std::vector<uint16_t> list = commonCharacters();
  EXPECT_EQ(list.size(), 2222u);
  EXPECT_EQ(std::set<uint16_t>(list.begin(), list.end()).size(), 2222u);
  // The lead byte is the low half of a code: 81 40 in Shift-JIS becomes 0x81 + 256 x 0x40 =
  // 0x4081.
  EXPECT_EQ(list[0], 0x4081) << "the ideographic space first";
  EXPECT_NE(std::find(list.begin(), list.end(), characterCode(sjis::fromUtf8("漢"), 0)), list.end());
}

TEST(GlyphPrebuild, WritesEveryCommonGlyphAsTheRendererWouldStoreIt) {
  FontLibrary fonts;
  MemoryFiles files;
  ASSERT_TRUE(prebuildGlyphCache(fonts, files, {kGothic, 20, 10, false}, false));
  ASSERT_TRUE(files.savedFiles.contains(kName));
  EXPECT_TRUE(files.folderCreated) << "prebuilding makes the savedata folder";
  // The settings give height before width, the key width before height: 20 and 10 become 40 x 80.
  const CacheKey key{kGothic, 40, 80};
  std::optional<GlyphCache> prebuilt = GlyphCache::parse(files.savedFiles[kName], key);
  ASSERT_TRUE(prebuilt);

  // The renderer draws 漢 and あ into a cache of its own; the rows must be the prebuilt ones.
  GlyphCache drawn;
  // The cache needs the same key as the prebuilt one before anything is drawn, as the key fixes
  // the cell size of the stored rows.
  drawn.reset(key);
  TextRenderer renderer(fonts, drawn, TextSettings{}, [] { return false; });
  // The default record has to describe the same face and size as the settings above, or the rows
  // would differ.
  FontRecord record;
  const std::string text = sjis::fromUtf8("漢あ");
  renderer.rasteriseLine(record, text);
  // Both characters take two bytes in Shift-JIS, so the second starts at 2.
  for (size_t pos : {0u, 2u}) {
    const uint16_t code = characterCode(text, pos);
    auto a = prebuilt->find(code), b = drawn.find(code);
    ASSERT_TRUE(a && b) << pos;
    ASSERT_EQ(a->advance, b->advance);
    // Rows are packed at one byte per pixel, advance wide and 80 / 4 = 20 high.
    EXPECT_EQ(std::vector<uint8_t>(a->rows, a->rows + a->advance * 20), std::vector<uint8_t>(b->rows, b->rows + b->advance * 20));
    // Low values are ink and 255 is blank. Two blank glyphs would also compare equal, so at least
    // one dark pixel is required.
    EXPECT_LT(*std::min_element(a->rows, a->rows + a->advance * 20), 64) << "ink";
  }
}

TEST(GlyphPrebuild, VerticalWritingStoresTheColumnGlyphsOfTheAtFace) {
  FontLibrary fonts;
  MemoryFiles files;
  ASSERT_TRUE(prebuildGlyphCache(fonts, files, {kGothic, 20, 10, false}, false, true));
  const std::string name = sjis::fromUtf8("fc_@ＭＳ ゴシック_040x080.fcd");
  ASSERT_TRUE(files.savedFiles.contains(name));
  std::optional<GlyphCache> prebuilt = GlyphCache::parse(files.savedFiles[name], {"@" + kGothic, 40, 80});
  ASSERT_TRUE(prebuilt);
  int glyphs = 0;
  for (uint16_t c : commonCharacters()) glyphs += prebuilt->find(c).has_value();
  // Up to 21 of the 2,222 characters may lack a glyph in the column form.
  EXPECT_GT(glyphs, 2200);
}

TEST(GlyphPrebuild, NothingIsWrittenWithoutSettingsOrOverAnExistingFile) {
  FontLibrary fonts;
  MemoryFiles files;
  EXPECT_FALSE(prebuildGlyphCache(fonts, files, {"", 20, 10, false}, false));
  EXPECT_FALSE(prebuildGlyphCache(fonts, files, {kGothic, 0, 10, false}, false));
  EXPECT_FALSE(prebuildGlyphCache(fonts, files, {kGothic, 20, 0, false}, false));
  // Three bytes are no valid cache, yet the file's presence alone stops the prebuild, whichever of
  // the two places holds it.
  files.shippedFiles[kName] = {1, 2, 3};
  EXPECT_FALSE(prebuildGlyphCache(fonts, files, {kGothic, 20, 10, false}, false));
  // With the shipped copy gone, only the saved one can cause the next refusal.
  files.shippedFiles.clear();
  files.savedFiles[kName] = {1, 2, 3};
  EXPECT_FALSE(prebuildGlyphCache(fonts, files, {kGothic, 20, 10, false}, false));
  EXPECT_EQ(files.savedFiles[kName], (std::vector<uint8_t>{1, 2, 3}));
  // FONTCACHESMART names its files apart.
  EXPECT_TRUE(prebuildGlyphCache(fonts, files, {kGothic, 20, 10, false}, true));
  EXPECT_TRUE(files.savedFiles.contains(sjis::fromUtf8("fca_ＭＳ ゴシック_040x080.fcd")));
}

}  // namespace
}  // namespace sorven::text
