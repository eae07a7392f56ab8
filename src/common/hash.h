#pragma once
// The name hashes: the standard CRC-32 (zlib) keys built-ins, functions, variables, events and
// version 1/2 archive members; the 64-bit name hash keys version 3 members and the folder cache.

#include <cstdint>
#include <string_view>

namespace sorven {

uint32_t crc32(std::string_view bytes);
uint64_t nameHash64(std::string_view bytes);

// Key of a built-in: CRC-32 of "$<name>@SORVEN_INTER".
uint32_t builtinKey(std::string_view name);

}  // namespace sorven
