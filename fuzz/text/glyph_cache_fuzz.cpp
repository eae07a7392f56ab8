// Any bytes as a glyph cache file (.fcd), read under the key its own header names so that the
// reader gets past the key check. A file that is taken must keep every glyph inside its pool,
// and writing it out and reading it again must give the same file.
#include <cstdlib>
#include <cstring>

#include "common/little_endian.h"
#include "text/glyph_cache.h"

namespace {

using sorven::text::CacheKey;
using sorven::text::GlyphCache;

CacheKey ownKey(std::span<const uint8_t> file) {
  CacheKey key;
  if (file.size() < 268) return key;
  const auto* name = reinterpret_cast<const char*>(file.data());
  key.face.assign(name, strnlen(name, sorven::text::kCacheKeyBytes - 1));
  key.width4 = static_cast<int32_t>(sorven::loadLe32(file, 260));
  key.height4 = static_cast<int32_t>(sorven::loadLe32(file, 264));
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> file(data, size);
  CacheKey key = ownKey(file);
  std::optional<GlyphCache> cache = GlyphCache::parse(file, key);
  if (!cache) return 0;
  // Touch every byte of every glyph: AddressSanitizer reports one outside the pool.
  unsigned sum = 0;
  const int32_t height = key.height4 / 4;
  for (uint32_t code = 0; code < 65536; ++code)
    if (auto glyph = cache->find(static_cast<uint16_t>(code)))
      for (int32_t i = 0; i < glyph->advance * height; ++i) sum += glyph->rows[i];
  std::vector<uint8_t> written = cache->serialise();
  std::optional<GlyphCache> again = GlyphCache::parse(written, key);
  if (!again || again->serialise() != written) std::abort();
  volatile unsigned sink = sum;
  (void)sink;
  return 0;
}
