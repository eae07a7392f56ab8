#pragma once
// The glyph cache: anti-aliased glyph masks of one face and cell size, kept in memory and in a
// glyph cache file (.fcd) so that later runs need not rasterise them again. In memory it is the
// file's header followed by a pool that grows in 512 KiB steps.
//
// File layout (little-endian, no magic, one block):
//   0       260      key face name, NUL-terminated
//   260     4        cell width x4
//   264     4        cell height x4
//   268     65,536   advance of each 16-bit character code (pixels at 1x)
//   65,804  262,144  pool offset of each code's glyph, 0 = not cached
//   327,948 4        pool capacity when saved
//   327,952 4        pool used size U
//   327,956 4        not used
//   327,960 U        the pool

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sorven::text {

inline constexpr size_t kCacheKeyBytes = 260;
inline constexpr size_t kCacheHeaderBytes = 327'960;
inline constexpr int32_t kPoolStep = 524'288;

struct CacheKey {
  std::string face;  // Shift-JIS, '@' first in vertical writing
  int32_t width4 = 0, height4 = 0;
  bool operator==(const CacheKey&) const = default;
};

// "fc_%s_%03dx%03d.fcd", or "fca_..." when FONTCACHESMART draws glyphs without double strike.
std::string cacheFileName(const CacheKey& key, bool smart);

class GlyphCache {
 public:
  GlyphCache();

  const CacheKey& key() const { return key_; }
  bool empty() const { return key_.face.empty(); }
  bool dirty() const { return dirty_; }
  int32_t used() const { return used_; }
  int32_t capacity() const { return static_cast<int32_t>(pool_.size()); }

  // Forgets every glyph and takes `key` (an empty face: no cache at all).
  void reset(const CacheKey& key);
  // The cache a file holds, when it is one for `key` that stays within its own bytes;
  // nothing for a short, damaged or foreign file, which is then rebuilt.
  static std::optional<GlyphCache> parse(std::span<const uint8_t> file, const CacheKey& key);
  // The file's bytes: the header, then the used part of the pool.
  std::vector<uint8_t> serialise() const;

  // The advance and mask rows of a cached glyph (`height` rows of advance bytes), or nothing.
  struct Glyph {
    int32_t advance;
    const uint8_t* rows;
  };
  std::optional<Glyph> find(uint16_t code) const;
  int32_t advance(uint16_t code) const { return advances_[code]; }
  // Stores a glyph of `advance` x `height` bytes, read row by row at `stride`.
  void store(uint16_t code, int32_t advance, const uint8_t* rows, int32_t stride);

 private:
  int32_t glyphHeight() const { return key_.height4 / 4; }

  CacheKey key_;
  std::array<uint8_t, 65536> advances_{};
  std::vector<int32_t> offsets_;
  std::vector<uint8_t> pool_;
  int32_t used_ = 4;  // offset 0 is never a glyph
  bool dirty_ = false;
};

}  // namespace sorven::text
