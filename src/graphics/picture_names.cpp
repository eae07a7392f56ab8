/*
 * Splits a name in one forward scan that the three public functions share.
 */
#include "graphics/picture_names.h"

#include "common/sjis.h"

namespace sorven::graphics {
namespace {

// Byte position just after the last folder separator, and of the last dot after it.
struct NameParts {
  size_t fileStart = 0;
  size_t dot = std::string_view::npos;
};

// Steps by whole characters, so the second byte of 0x83 0x5C is not taken for a separator. A real
// separator resets dot: a.b\c.d.png gives fileStart 4 and dot 7, while a.b\c has no dot.
NameParts partsOf(std::string_view name) {
  NameParts parts;
  for (size_t pos = 0; pos < name.size(); pos += sjis::charLength(name, pos)) {
    if (name[pos] == '\\' || name[pos] == '/') {
      parts.fileStart = pos + 1;
      parts.dot = std::string_view::npos;
    } else if (name[pos] == '.') {
      parts.dot = pos;
    }
  }
  return parts;
}

}  // namespace

// After a trailing separator fileStart equals the name's length, which substr accepts, giving an
// empty string.
std::string withoutFolder(std::string_view name) { return std::string(name.substr(partsOf(name).fileStart)); }

std::string fileNamePart(std::string_view name) {
  NameParts parts = partsOf(name);
  size_t end = parts.dot == std::string_view::npos ? name.size() : parts.dot;
  return std::string(name.substr(parts.fileStart, end - parts.fileStart));
}

std::string extensionOf(std::string_view name) {
  NameParts parts = partsOf(name);
  return parts.dot == std::string_view::npos ? std::string() : std::string(name.substr(parts.dot));
}

}  // namespace sorven::graphics
