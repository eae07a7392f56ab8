#pragma once
// Which glyph cache is current, and where its files come from and go: `font_cache` selects one
// by face and cell size, reading a shipped file or the player's own; a change of cache and
// shutdown flush it to the player's save folder, never over a file shipped with the game.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/glyph_cache.h"

namespace sorven::storage {
class FileAccess;
}

namespace sorven::text {

class GlyphCacheFiles {
 public:
  virtual ~GlyphCacheFiles() = default;
  // A cache file of the game's own, found through the file access layer.
  virtual std::optional<std::vector<uint8_t>> shipped(const std::string& name) const = 0;
  // "savedata\" + name in the player's save folder.
  virtual std::optional<std::vector<uint8_t>> saved(const std::string& name) const = 0;
  // Writes "savedata\" + name through a temporary file renamed into place; `createFolder`
  // makes the savedata folder first. False when it cannot be written.
  virtual bool save(const std::string& name, std::span<const uint8_t> bytes, bool createFolder) = 0;
};

// The game's files and the player's savedata folder through the file access layer.
class FileAccessCacheFiles final : public GlyphCacheFiles {
 public:
  explicit FileAccessCacheFiles(storage::FileAccess& files) : files_(files) {}
  std::optional<std::vector<uint8_t>> shipped(const std::string& name) const override;
  std::optional<std::vector<uint8_t>> saved(const std::string& name) const override;
  bool save(const std::string& name, std::span<const uint8_t> bytes, bool createFolder) override;

 private:
  storage::FileAccess& files_;
};

class GlyphCacheStore {
 public:
  // `smart`: FONTCACHESMART; `savingDisabled`: LOADSAVEDISABLE.
  GlyphCacheStore(GlyphCacheFiles& files, bool smart, bool savingDisabled)
      : files_(files), smart_(smart), savingDisabled_(savingDisabled) {}

  GlyphCache& cache() { return cache_; }
  bool smart() const { return smart_; }
  GlyphCacheFiles& files() { return files_; }

  // font_cache: the same key keeps the cache; another one flushes it and reads the new one,
  // from the game's files first, else from the save folder, else empty.
  void select(const CacheKey& key);
  // Writes a dirty cache unless the game ships that file, then empties it.
  void flush();

 private:
  GlyphCacheFiles& files_;
  bool smart_;
  bool savingDisabled_;
  GlyphCache cache_;
};

}  // namespace sorven::text
