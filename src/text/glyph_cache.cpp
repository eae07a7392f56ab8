/*
 * Keeps the masks of one face and size in a byte pool, with an advance and a pool offset for each
 * 16-bit code. store() appends a mask and marks the cache dirty, find() hands out a pointer into
 * the pool, and serialise() and parse() turn the whole into file bytes and back. The used size
 * starts at 4, so offset 0 can mean that a code has no glyph.
 */
#include "text/glyph_cache.h"

#include <algorithm>
#include <cstring>

#include "common/format.h"
#include "common/little_endian.h"

namespace sorven::text {

namespace {
constexpr size_t kWidthAt = 260, kHeightAt = 264, kAdvancesAt = 268, kOffsetsAt = 65'804;
constexpr size_t kCapacityAt = 327'948, kUsedAt = 327'952;
}  // namespace

std::string cacheFileName(const CacheKey& key, bool smart) {
  // Width comes first: a cell of 10 by 20 gives "040x080".
  return format(smart ? "fca_%s_%03dx%03d.fcd" : "fc_%s_%03dx%03d.fcd", key.face.c_str(), key.width4, key.height4);
}

GlyphCache::GlyphCache() : offsets_(65536, 0) {}

void GlyphCache::reset(const CacheKey& key) {
  key_ = key;
  advances_.fill(0);
  std::fill(offsets_.begin(), offsets_.end(), 0);
  // An empty face gets no pool; find() and store() then do nothing.
  pool_.assign(key.face.empty() ? 0 : kPoolStep, 0);
  used_ = 4;
  dirty_ = false;
}

std::optional<GlyphCache> GlyphCache::parse(std::span<const uint8_t> file, const CacheKey& key) {
  // The size test must come first, as the loads below read at fixed header offsets.
  if (file.size() < kCacheHeaderBytes || key.face.size() >= kCacheKeyBytes) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(file.data());
  if (std::string_view(name, strnlen(name, kCacheKeyBytes)) != key.face ||
      static_cast<int32_t>(loadLe32(file, kWidthAt)) != key.width4 ||
      static_cast<int32_t>(loadLe32(file, kHeightAt)) != key.height4)
    return std::nullopt;
  auto used = static_cast<int32_t>(loadLe32(file, kUsedAt));
  // The last bound keeps used + kPoolStep within 32 bits.
  if (used < 4 || static_cast<size_t>(used) > file.size() - kCacheHeaderBytes ||
      used > INT32_MAX - kPoolStep)
    return std::nullopt;

  GlyphCache cache;
  cache.key_ = key;
  std::memcpy(cache.advances_.data(), file.data() + kAdvancesAt, cache.advances_.size());
  const int64_t height = key.height4 / 4;
  for (size_t code = 0; code < cache.offsets_.size(); ++code) {
    // Offset 4 with advance 10 and 20 rows ends at 204, so the used size must be at least that.
    auto offset = static_cast<int32_t>(loadLe32(file, kOffsetsAt + 4 * code));
    // Every glyph must lie within the used pool, or the file is not trusted at all.
    if (offset != 0 && (offset < 4 || offset + cache.advances_[code] * height > used)) return std::nullopt;
    cache.offsets_[code] = offset;
  }
  // The tail is room for new glyphs; the capacity in the file is not read.
  cache.pool_.assign(static_cast<size_t>(used) + kPoolStep, 0);
  std::memcpy(cache.pool_.data(), file.data() + kCacheHeaderBytes, static_cast<size_t>(used));
  cache.used_ = used;
  return cache;
}

std::vector<uint8_t> GlyphCache::serialise() const {
  std::vector<uint8_t> out(kCacheHeaderBytes + static_cast<size_t>(used_), 0);
  std::memcpy(out.data(), key_.face.data(), std::min(key_.face.size(), kCacheKeyBytes - 1));
  storeLe32(out.data() + kWidthAt, static_cast<uint32_t>(key_.width4));
  storeLe32(out.data() + kHeightAt, static_cast<uint32_t>(key_.height4));
  std::memcpy(out.data() + kAdvancesAt, advances_.data(), advances_.size());
  for (size_t code = 0; code < offsets_.size(); ++code)
    storeLe32(out.data() + kOffsetsAt + 4 * code, static_cast<uint32_t>(offsets_[code]));
  storeLe32(out.data() + kCapacityAt, static_cast<uint32_t>(pool_.size()));
  storeLe32(out.data() + kUsedAt, static_cast<uint32_t>(used_));
  std::memcpy(out.data() + kCacheHeaderBytes, pool_.data(), static_cast<size_t>(used_));
  return out;
}

std::optional<GlyphCache::Glyph> GlyphCache::find(uint16_t code) const {
  if (empty() || offsets_[code] == 0 || advances_[code] == 0) return std::nullopt;
  // The pointer holds until the next store() or reset(), which may move the pool.
  return Glyph{advances_[code], pool_.data() + offsets_[code]};
}

void GlyphCache::store(uint16_t code, int32_t advance, const uint8_t* rows, int32_t stride) {
  if (empty() || advance <= 0 || advance > 255) return;  // the table keeps advances in a byte
  const int64_t height = glyphHeight();
  // A 20 by 20 mask takes 400 bytes, yet the loop grows the pool until 1616 bytes past used_ still
  // end below its size.
  const int64_t bytes = advance * height;
  // The engine's growth rule, repeated until a glyph of any height fits.
  while (advance * height * 4 + used_ + 16 >= static_cast<int64_t>(pool_.size())) {
    // Giving up before the tables change leaves the code as it was.
    if (pool_.size() > static_cast<size_t>(INT32_MAX - kPoolStep)) return;
    pool_.resize(pool_.size() + kPoolStep, 0);
  }
  advances_[code] = static_cast<uint8_t>(advance);
  // Storing a code again points it at the new copy; the old bytes stay in the pool.
  offsets_[code] = used_;
  for (int64_t r = 0; r < height; ++r)
    std::memcpy(pool_.data() + used_ + r * advance, rows + r * stride, static_cast<size_t>(advance));
  used_ += static_cast<int32_t>(bytes);
  dirty_ = true;
}

}  // namespace sorven::text
