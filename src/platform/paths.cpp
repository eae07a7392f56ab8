#include "platform/paths.h"

#include "common/sjis.h"

namespace sorven::platform {

std::string toFileSystemPath(std::string_view resourceName) {
  std::string slashed(resourceName);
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

}  // namespace sorven::platform
