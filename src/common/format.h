#pragma once
// printf-style formatting of the engine's messages. Formats and arguments are Shift-JIS bytes;
// so is the result, which is never cut.

#include <cstdarg>
#include <cstdint>
#include <string>

namespace sorven {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The decimal text of the number, as "%d" writes it, without the cost of printf.
std::string decimalText(int32_t value);
std::string vformat(const char* fmt, va_list args);

}  // namespace sorven

namespace sorven {

// Formats one of the engine's own messages: `utf8Format` is written in UTF-8 in the source and
// converted to Shift-JIS first; the arguments are already Shift-JIS.
std::string message(const char* utf8Format, ...);

}  // namespace sorven
