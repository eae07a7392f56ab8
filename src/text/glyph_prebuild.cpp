/*
 * Fills a glyph cache with a fixed list of common characters and hands it to the save folder,
 * unless a file of that name is found first. Upright glyphs are drawn here at four times their
 * size into an ink mask, and each 4 by 4 block becomes one cached pixel. Column glyphs go through
 * a text renderer that works on the same cache. Both ways share the character list and the font
 * record that names the face.
 */
#include "text/glyph_prebuild.h"

#include <utility>

#include "common/sjis.h"
#include "text/font_record.h"
#include "text/text_renderer.h"

namespace sorven::text {

namespace {

constexpr size_t kCommonCount = 2222;

void addCharacters(std::vector<uint16_t>& out, std::string_view sjis) {
  for (size_t pos = 0; pos < sjis.size(); pos += sjis::charLength(sjis, pos)) out.push_back(characterCode(sjis, pos));
}

// Lead and trail byte as the 16-bit character code.
uint16_t code(int lead, int trail) { return static_cast<uint16_t>(lead + 256 * trail); }

}  // namespace

std::vector<uint16_t> commonCharacters() {
  std::vector<uint16_t> out;
  addCharacters(out, sjis::fromUtf8("　、。・：？！゛々ー―～…“”（）｛｝「」『』＝＜＞％＆☆♪ｗ"));
  for (int trail = 0x9F; trail <= 0xF1; ++trail) out.push_back(code(0x82, trail));   // ぁ … ん
  for (int trail = 0x40; trail <= 0x96; ++trail)                                     // ァ … ヶ
    if (trail != 0x7F) out.push_back(code(0x83, trail));
  // Both loops test the count, so the list can end in the middle of a lead byte's row.
  for (int lead = 0x88; lead <= 0x98 && out.size() < kCommonCount; ++lead)            // 亜 …
    for (int trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && out.size() < kCommonCount; ++trail)
      if (trail != 0x7F) out.push_back(code(lead, trail));
  return out;
}

namespace {

// Column glyphs: each common character set into a column by the renderer, which stores it.
void drawColumns(FontLibrary& fonts, GlyphCache& cache, const FontRecord& record, bool smart) {
  TextSettings settings;
  settings.vertical = true;
  settings.fontCacheSmart = smart;
  settings.clientHeight = 8 * record.height;
  TextRenderer renderer(fonts, cache, settings, [] { return false; });
  for (uint16_t c : commonCharacters()) {
    // Low byte first restores the Shift-JIS order: code 0x9F82 becomes 0x82 0x9F, which is ぁ.
    const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    renderer.rasteriseLine(record, std::string_view(bytes, c > 0xFF ? 2 : 1));
  }
}

}  // namespace

bool prebuildGlyphCache(FontLibrary& fonts, GlyphCacheFiles& files, const PrebuildSpec& spec, bool smart,
                        bool vertical) {
  if (spec.face.empty() || spec.height <= 0 || spec.width <= 0) return false;
  FontRecord record;
  setFace(record, spec.face, vertical);
  record.height = spec.height;
  record.width = spec.width;
  // The key counts in quarter pixels: a 12 by 24 cell gives 48 by 96.
  const CacheKey key{record.faceName, spec.width * 4, spec.height * 4};
  const std::string name = cacheFileName(key, smart);
  if (files.shipped(name) || files.saved(name)) return false;

  GlyphCache cache;
  cache.reset(key);
  if (vertical) {
    drawColumns(fonts, cache, record, smart);
    return files.save(name, cache.serialise(), true);
  }
  const LogFontSize cell = logFontSize(record, 4);
  // For height 24 the proportional size is -96 * 96 / 100 = -92, truncated, with width 0 in place
  // of the cell's.
  const LogFontSize size = spec.proportional ? LogFontSize{0, -(4 * spec.height) * 96 / 100} : cell;
  Font font(fonts, record.faceName, size);
  // Four cell widths of room (a proportional font's cell width is the setting's).
  InkMask buffer;
  buffer.resize(4 * cell.width, cell.height);
  const int32_t half = buffer.width / 2;
  const bool twice = record.doubleStrike && !smart;
  std::vector<uint8_t> rows;
  for (uint16_t c : commonCharacters()) {
    // Rounded up to whole pixels: an extent of 45 quarter pixels takes 12.
    const int32_t advance = (font.extent(c) + 3) / 4;
    if (advance <= 0) continue;
    buffer.clear();
    font.draw(c, buffer, half + 1, 1);
    // With the draw above, these cover the four corners of a small square, which thickens the
    // strokes by half a final pixel.
    if (twice)
      for (auto [cx, top] : {std::pair{half - 1, 1}, {half + 1, -1}, {half - 1, -1}}) font.draw(c, buffer, cx, top);
    rows.assign(static_cast<size_t>(advance) * spec.height, 0);
    // The 4 * advance columns read are centred on half: advance 12 starts at half - 24 and ends at
    // half + 23.
    for (int32_t r = 0; r < spec.height; ++r)
      for (int32_t j = 0; j < advance; ++j)
        rows[static_cast<size_t>(r) * advance + j] = filter4x4(buffer, half - 2 * advance + 4 * j, 4 * r);
    cache.store(c, advance, rows.data(), advance);
  }
  return files.save(name, cache.serialise(), true);
}

}  // namespace sorven::text
