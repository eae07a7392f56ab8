/*
 * Keeps one glyph cache current and swaps it as the face or size changes. select() saves the old
 * cache through flush(), then takes a shipped file, a saved one or an empty cache. Shipped names
 * are read as game resources, while saved ones live in the user's savedata folder.
 */
#include "text/glyph_cache_store.h"

#include <filesystem>
#include <system_error>

#include "common/safe_name.h"
#include "common/whole_file.h"
#include "storage/file_access.h"

namespace sorven::text {

namespace {
// The face in a cache's name comes from the game: on disk it is one safe component.
std::string savedPath(const std::string& name) { return "savedata\\" + safePathComponent(name, "fc.fcd"); }
}  // namespace

std::optional<std::vector<uint8_t>> FileAccessCacheFiles::shipped(const std::string& name) const {
  return files_.readResource(name);
}

std::optional<std::vector<uint8_t>> FileAccessCacheFiles::saved(const std::string& name) const {
  return readWholeFile(files_.userDataPath(savedPath(name)));
}

bool FileAccessCacheFiles::save(const std::string& name, std::span<const uint8_t> bytes, bool createFolder) {
  std::filesystem::path path = files_.userDataPath(savedPath(name));
  std::error_code ignored;
  // A failed folder creation is not reported here; it shows in the result of the write.
  if (createFolder) std::filesystem::create_directories(path.parent_path(), ignored);
  return writeFileAtomically(path, bytes);
}

void GlyphCacheStore::select(const CacheKey& key) {
  if (!cache_.empty() && cache_.key() == key) return;
  // Must run before cache_ is replaced, or unsaved glyphs would be lost.
  flush();
  std::string name = cacheFileName(key, smart_);
  std::optional<std::vector<uint8_t>> file = files_.shipped(name);
  if (!file) file = files_.saved(name);
  // A shipped file that does not parse gives an empty cache; the saved one is not tried.
  std::optional<GlyphCache> read = file ? GlyphCache::parse(*file, key) : std::nullopt;
  if (read) {
    cache_ = std::move(*read);
  } else {
    cache_.reset(key);
  }
}

void GlyphCacheStore::flush() {
  if (cache_.empty()) return;
  if (!savingDisabled_ && cache_.dirty()) {
    std::string name = cacheFileName(cache_.key(), smart_);
    // A cache shipped with the game is read, never rewritten.
    if (!files_.shipped(name)) files_.save(name, cache_.serialise(), false);
  }
  // After a flush nothing is cached until the next select().
  cache_.reset({});
}

}  // namespace sorven::text
