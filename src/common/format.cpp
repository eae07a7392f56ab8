/*
 * Text is built in vformat by two vsnprintf passes, one to measure and one to write; format and
 * message only gather the arguments, message after turning its format into Shift-JIS.
 */
#include "common/format.h"

#include <charconv>
#include <cstdio>

namespace sorven {

std::string decimalText(int32_t value) {
  // The longest value, -2147483648, takes eleven characters, so to_chars cannot run out of room.
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

std::string vformat(const char* fmt, va_list args) {
  va_list measure;
  // Measuring uses up its list, so it gets a copy and args stays fresh for the writing pass.
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  // A formatting error (negative) and an empty result both give the empty string.
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat(fmt, args);
  va_end(args);
  return out;
}

}  // namespace sorven

#include "common/sjis.h"

namespace sorven {

std::string message(const char* utf8Format, ...) {
  std::string sjisFormat = sjis::fromUtf8(utf8Format);
  va_list args;
  va_start(args, utf8Format);
  std::string out = vformat(sjisFormat.c_str(), args);
  va_end(args);
  return out;
}

}  // namespace sorven
