/*
 * Looks up and reads picture files in one folder, ignoring any folder part in the name.
 */
#include "graphics/picture_source.h"

#include <system_error>

#include "common/sjis.h"
#include "common/whole_file.h"
#include "graphics/picture_names.h"

namespace sorven::graphics {

std::optional<std::filesystem::path> FolderPictureSource::locate(std::string_view name) const {
  // Only a plain file name: anything that could step out of the folder is not found.
  std::string fileName = withoutFolder(name);
  if (fileName.empty() || fileName == "." || fileName == "..") return std::nullopt;
  std::error_code error;
  std::filesystem::path exact = folder_ / sjis::toUtf8(fileName);
  // The exact spelling is tried first, which saves listing the folder.
  if (std::filesystem::is_regular_file(exact, error)) return exact;
  // With the error_code a missing folder lists as empty instead of throwing. If several files
  // differ only in case, the first one listed is taken.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    if (!entry.is_regular_file(error)) continue;
    if (sjis::equalsFolded(sjis::fromUtf8(entry.path().filename().string()), fileName)) return entry.path();
  }
  return std::nullopt;
}

std::optional<Bytes> FolderPictureSource::readAll(std::string_view name) const {
  auto path = locate(name);
  if (!path) return std::nullopt;
  return readWholeFile(*path);
}

}  // namespace sorven::graphics
