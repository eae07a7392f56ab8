#pragma once
// Whole-file reads, and writes that never leave half a file behind.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorven {

// The bytes of a file; nothing when it cannot be opened or read (a folder included), and then
// `failure`, when given, says so in one line ("cannot open PATH: reason").
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path, std::string* failure = nullptr);

// Writes `bytes` to "<path>.tmp", flushes it to the disk and renames it over `path`; on any
// failure the temporary file is removed and `path` keeps what it held.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace sorven
