/*
 * Converts names between the two encodings and separators; the folder check works on the converted
 * path, the form the file system sees.
 */
#include "platform/paths.h"

#include "common/sjis.h"

namespace sorven::platform {

std::string toFileSystemPath(std::string_view resourceName) {
  std::string slashed(resourceName);
  // Steps by whole characters: 表 is 0x95 0x5C in Shift-JIS, and its second byte equals '\'.
  for (size_t pos = 0; pos < slashed.size(); pos += sjis::charLength(slashed, pos))
    if (slashed[pos] == '\\') slashed[pos] = '/';
  return sjis::toUtf8(slashed);
}

std::string toResourceName(std::string_view fileSystemPath) {
  std::string name = sjis::fromUtf8(fileSystemPath);
  for (size_t pos = 0; pos < name.size(); pos += sjis::charLength(name, pos))
    if (name[pos] == '/') name[pos] = '\\';
  return name;
}

std::optional<std::filesystem::path> pathInsideFolder(std::string_view resourceName) {
  std::filesystem::path relative = toFileSystemPath(resourceName);
  if (relative.empty() || relative.is_absolute()) return std::nullopt;
  // Rejects ".." at any depth, so "a\..\b" fails although it would end up inside the folder.
  for (const std::filesystem::path& part : relative)
    if (part == "..") return std::nullopt;
  return relative;
}

}  // namespace sorven::platform
