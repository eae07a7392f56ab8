#pragma once
// Control strings of the message console: a letter, then fixed-width fields. A numeric field is
// "0x%08x" (ten characters, either case when read; -1 is "0xffffffff"); field k (1, 2, ...)
// starts at offset 1 + 10 (k - 1). The font control "f" carries its face after four fields, a
// string control ("x") its string after the letter, a voice ("v") a digit and then the file.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sorven::text {

// "c0x000000ff0xffffffff" from 'c' and {255, -1}, then `tail` unchanged.
std::string controlString(char letter, std::initializer_list<int32_t> fields, std::string_view tail = {});

// Field k (from 1) of a control string; 0 where it is missing or not hexadecimal.
int32_t controlField(std::string_view control, int k);
// What follows the first `fields` numeric fields.
std::string_view controlTail(std::string_view control, int fields);

}  // namespace sorven::text
