#pragma once
// Start-up prebuilding of glyph cache files: the common characters of a face and cell size
// drawn once and written to "savedata\", so that the first text of the game need not draw them
// (settings FC_NAME, FC_HEIGHT, FC_WIDTH, FC_PROPORTIONAL and the second set ending in 2).

#include <cstdint>
#include <string>
#include <vector>

#include "text/font_face.h"
#include "text/glyph_cache_store.h"

namespace sorven::text {

struct PrebuildSpec {
  std::string face;  // Shift-JIS
  int32_t height = 0, width = 0;
  bool proportional = false;
};

// The 2,222 common characters, Shift-JIS: punctuation and symbols, both kana syllabaries, then
// the first-level kanji in code order.
std::vector<uint16_t> commonCharacters();

// Writes the cache file of `spec` unless a setting is missing or the game or the save folder
// already has it. `smart`: FONTCACHESMART (no double strike, "fca_" names); `vertical`:
// TATEGAKI, the '@' face's column glyphs, drawn as text in columns draws them. True when written.
bool prebuildGlyphCache(FontLibrary& fonts, GlyphCacheFiles& files, const PrebuildSpec& spec, bool smart,
                        bool vertical = false);

}  // namespace sorven::text
