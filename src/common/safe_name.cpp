/*
 * Walks the name by characters, so that a two-byte character is copied whole even when its trail
 * byte is 0x5C, the code of the backslash.
 */
#include "common/safe_name.h"

#include "common/sjis.h"

namespace sorven {

std::string safePathComponent(std::string_view name, std::string_view fallback) {
  std::string safe;
  bool leading = true;
  for (size_t pos = 0; pos < name.size();) {
    size_t length = sjis::charLength(name, pos);
    if (length > 1) {
      safe.append(name.substr(pos, length));
      leading = false;
    } else {
      uint8_t byte = static_cast<uint8_t>(name[pos]);
      bool unsafe = byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F || (leading && byte == '.');
      safe.push_back(unsafe ? '_' : static_cast<char>(byte));
      // Stays true only through an unbroken run of dots at the start: "..a" becomes "__a", while
      // "a.b" keeps its dot.
      leading = leading && byte == '.';
    }
    pos += length;
  }
  return safe.empty() ? std::string(fallback) : safe;
}

}  // namespace sorven
