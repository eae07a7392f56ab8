#pragma once
// The names of every built-in the runtime registers, in ascending order: generated at build
// time from the built-in tables, so tools know them without linking the runtime.

#include <span>
#include <string_view>

namespace sorven::catalogue {

std::span<const std::string_view> knownBuiltinNames();

}  // namespace sorven::catalogue
