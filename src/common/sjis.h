#pragma once
// Shift-JIS (code page 932) text helpers. Every text inside the runtime is a Shift-JIS byte
// string; only the platform layer converts to UTF-8 (file names on disk, window titles, dialogs).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorven::sjis {

// A lead byte 0x81-0x9F or 0xE0-0xFC starts a two-byte character.
constexpr bool isLeadByte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Length in bytes of the character starting at `pos` (1 or 2; a lead byte at the very end counts 1).
inline size_t charLength(std::string_view text, size_t pos) {
  return isLeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Number of characters in the text.
size_t charCount(std::string_view text);

// Folds ASCII A-Z and full-width Ａ-Ｚ (0x8260-0x8279) to lower case, walking by characters.
std::string toLower(std::string_view text);
// Folds ASCII a-z and full-width ａ-ｚ (0x8281-0x829A) to upper case, walking by characters.
std::string toUpper(std::string_view text);

// Compares two texts without regard to letter case (ASCII and full-width Latin), each cut at
// `limit` bytes; bytes compare unsigned. Returns <0, 0 or >0.
int compareFolded(std::string_view a, std::string_view b, size_t limit = 2047);
inline bool equalsFolded(std::string_view a, std::string_view b, size_t limit = 2047) {
  return compareFolded(a, b, limit) == 0;
}

// Conversions through tables built once from glibc iconv "CP932". Bytes that do not decode
// become U+FFFD; code points without a CP932 form become "?".
std::string toUtf8(std::string_view sjisText);
std::string fromUtf8(std::string_view utf8Text);
// True when every character of the UTF-8 text has a CP932 form.
bool representable(std::string_view utf8Text);

}  // namespace sorven::sjis
