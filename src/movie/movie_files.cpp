/*
 * Tries three places for a movie name in a fixed order and returns the first stream that opens.
 * Both loose tries go through one helper that answers null on failure, so a miss falls through to
 * the next place.
 */
#include "movie/movie_files.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "common/folded_path.h"
#include "platform/paths.h"

namespace sorven::movie {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<storage::ResourceStream> openLoose(const fs::path& folder, std::string_view name) {
  std::optional<fs::path> relative = platform::pathInsideFolder(name);
  if (!relative) return nullptr;
  fs::path file = findFolded(folder, *relative);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return nullptr;
  uint64_t size = fs::file_size(file, error);
  // The file can vanish between the two calls; then the size means nothing and must not reach the
  // stream.
  if (error) return nullptr;
  std::FILE* stream = std::fopen(file.c_str(), "rb");
  if (!stream) return nullptr;
  return std::make_unique<storage::ResourceStream>(stream, 0, size);
}

}  // namespace

std::unique_ptr<storage::ResourceStream> openMovie(const storage::FileAccess& files, std::string_view name) {
  if (name.empty()) return nullptr;
  const fs::path& game = files.workingFolder();
  if (auto stream = openLoose(game, name)) return stream;
  // For "op.mpg" this looks for "movie\op.mpg", under the same pathInsideFolder check.
  if (auto stream = openLoose(game, "movie\\" + std::string(name))) return stream;
  return files.openResource(name);
}

}  // namespace sorven::movie
