#pragma once
// String helpers of the machine's built-ins; texts are Shift-JIS and counted in characters
// (a double-byte character counts once).

#include <cstdint>
#include <string>
#include <string_view>

namespace sorven::vm {

// The decimal text of the number, as "%d" writes it.
std::string decimalText(int32_t value);
// The leading decimal number, as the C library's atoi reads it; clamped to 32 bits.
int32_t leadingInt(std::string_view text);
// The characters [start, start + count) of the text, clipped to it.
std::string charRange(std::string_view text, int64_t start, int64_t count);
// Character index of the first occurrence of `part`, letter case ignored; -1 when absent.
int32_t findFolded(std::string_view text, std::string_view part);
// Compared byte by byte with letter case folded; "?" in either text matches any one byte and
// "*" in either text matches everything after it.
bool wildcardMatch(std::string_view a, std::string_view b);
// The text cut to at most `limit` bytes without splitting a double-byte character.
std::string cutToBytes(std::string_view text, size_t limit);

}  // namespace sorven::vm
