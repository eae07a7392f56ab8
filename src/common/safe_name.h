#pragma once
// Names from game data that become one part of a path on disk.

#include <string>
#include <string_view>

namespace sorven {

// `name` (Shift-JIS) as a single file-name component that stays where it is joined: path
// separators, control characters and leading dots become '_' (so "." and ".." cannot
// remain); an empty result gives `fallback`. Trail bytes of double-byte characters are text.
std::string safePathComponent(std::string_view name, std::string_view fallback);

}  // namespace sorven
