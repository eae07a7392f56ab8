#pragma once
// Whole-file writes that never leave half a file behind.

#include <cstdint>
#include <filesystem>
#include <span>

namespace sorven {

// Writes `bytes` to "<path>.tmp" and renames it over `path`; on any failure the temporary file
// is removed and `path` keeps what it held.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace sorven
