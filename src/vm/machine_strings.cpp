/*
 * Text helpers for the built-ins, each working on its arguments alone and sharing no state. Those
 * that count characters or must not split one step through the bytes with `sjis::charLength`,
 * because a byte offset and a character index differ once a double-byte character appears. The two
 * comparing helpers fold both texts first and then compare raw bytes.
 */
#include "vm/machine_strings.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "common/sjis.h"

namespace sorven::vm {

// Twelve bytes are enough: the longest result, "-2147483648", has 11. `to_chars` writes no
// terminator, so the string is built from the end pointer.
std::string decimalText(int32_t value) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

int32_t leadingInt(std::string_view text) {
  size_t pos = text.find_first_not_of(" \t\n\v\f\r");
  if (pos == std::string_view::npos) return 0;
  bool negative = text[pos] == '-';
  if (text[pos] == '-' || text[pos] == '+') ++pos;
  // Held at 2147483648, one above the int32 maximum, so that "-2147483648" survives negation while
  // a positive text is cut to 2147483647 below. Clamping at each digit also keeps the 64-bit
  // product from overflowing on long digit runs.
  int64_t value = 0;
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    value = std::min(value * 10 + (text[pos] - '0'), limit);
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

namespace {

// Byte offset of character `index`; the text's size when it has fewer characters.
size_t byteOffsetOf(std::string_view text, int64_t index) {
  size_t pos = 0;
  for (int64_t i = 0; i < index && pos < text.size(); ++i) pos += sjis::charLength(text, pos);
  return pos;
}

}  // namespace

std::string charRange(std::string_view text, int64_t start, int64_t count) {
  start = std::max<int64_t>(start, 0);
  if (count <= 0) return {};
  size_t first = byteOffsetOf(text, start);
  // Counted from `first`, so this is a length in bytes, not an end offset. With three double-byte
  // characters, start 1 and count 1 give first = 2 and rest = 2.
  size_t rest = byteOffsetOf(text.substr(first), count);
  return std::string(text.substr(first, rest));
}

int32_t findFolded(std::string_view text, std::string_view part) {
  std::string foldedText = sjis::toLower(text), foldedPart = sjis::toLower(part);
  int32_t index = 0;
  // The end position is tried too, so an empty part is found at index 0 even in an empty text.
  // Stepping by characters keeps a match from starting on a trail byte.
  for (size_t pos = 0; pos <= foldedText.size(); pos += sjis::charLength(foldedText, pos), ++index) {
    if (foldedText.compare(pos, foldedPart.size(), foldedPart) == 0) return index;
    if (pos == foldedText.size()) break;
  }
  return -1;
}

bool wildcardMatch(std::string_view a, std::string_view b) {
  std::string foldedA = sjis::toLower(a), foldedB = sjis::toLower(b);
  for (size_t i = 0;; ++i) {
    char ca = i < foldedA.size() ? foldedA[i] : '\0';
    char cb = i < foldedB.size() ? foldedB[i] : '\0';
    // Tested before the end of either text, so "abc*" also matches "abc". A "?" has no such
    // privilege: "abc?" against "abc" fails on the next line.
    if (ca == '*' || cb == '*') return true;
    if (ca == '\0' || cb == '\0') return ca == cb;
    if (ca != '?' && cb != '?' && ca != cb) return false;
  }
}

std::string cutToBytes(std::string_view text, size_t limit) {
  size_t pos = 0;
  while (pos < text.size() && pos + sjis::charLength(text, pos) <= limit) pos += sjis::charLength(text, pos);
  return std::string(text.substr(0, pos));
}

}  // namespace sorven::vm
