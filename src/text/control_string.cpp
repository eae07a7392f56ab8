/*
 * Builds and reads control strings by position alone: a field is found by offset arithmetic, with
 * no scan of those before it.
 */
#include "text/control_string.h"

#include <charconv>

#include "common/format.h"

namespace sorven::text {

std::string controlString(char letter, std::initializer_list<int32_t> fields, std::string_view tail) {
  std::string out(1, letter);
  for (int32_t field : fields) out += format("0x%08x", static_cast<uint32_t>(field));
  out += tail;
  return out;
}

int32_t controlField(std::string_view control, int k) {
  // Field 2 starts at 11. For k below 1 the unsigned sum wraps, and the test below returns before
  // `at` is used as an index.
  const size_t at = 1 + 10 * static_cast<size_t>(k - 1);
  if (k < 1 || control.size() < at + 10 || control[at] != '0' || (control[at + 1] != 'x' && control[at + 1] != 'X'))
    return 0;
  uint32_t value = 0;
  const char* first = control.data() + at + 2;
  auto [end, error] = std::from_chars(first, first + 8, value, 16);
  // All eight digits must parse: a field cut short gives 0.
  if (error != std::errc() || end != first + 8) return 0;
  return static_cast<int32_t>(value);
}

std::string_view controlTail(std::string_view control, int fields) {
  const size_t at = 1 + 10 * static_cast<size_t>(fields);
  return at < control.size() ? control.substr(at) : std::string_view();
}

}  // namespace sorven::text
