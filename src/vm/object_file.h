#pragma once
// The script object file (.svo): signature, entry offset, read-mark count, function table and
// code block, all little-endian. The scrambled variant XORs the code block with a 1024-byte key
// table; signature, header and function table stay plain.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sorven::vm {

inline constexpr char kPlainSignature[16] = "SorvenObjV1.000";
inline constexpr char kScrambledSignature[16] = "SorvenObjX1.000";

struct FunctionEntry {
  uint32_t hash = 0;    // CRC-32 of "$name@group"
  uint32_t offset = 0;  // byte offset in the code block
  bool operator==(const FunctionEntry&) const = default;
};

struct ObjectImage {
  bool scrambled = false;
  int32_t entry = -1;  // entry point offset in the code block, -1 for none
  uint32_t readMarkCount = 0;
  std::vector<FunctionEntry> functions;
  std::vector<uint8_t> code;  // always unscrambled
  // Bytes after the code block: the loader ignores them; kept so a file can be written back as
  // it was. Never scrambled.
  std::vector<uint8_t> trailer;
  bool operator==(const ObjectImage&) const = default;
};

// The key table of the scrambled variant, built once.
const std::array<uint8_t, 1024>& scrambleKey();
// XORs byte i with key[i % 1024]; its own inverse.
void scramble(std::span<uint8_t> code);

// Reads a whole object file. Fails (with a short reason in `error`) on a wrong signature, a
// short file, counts that reach beyond the file, or an entry or function offset outside the
// code block. Bytes after the code block go to `trailer`.
std::optional<ObjectImage> parseObject(std::span<const uint8_t> file, std::string* error = nullptr);
// Writes the file; the code block is scrambled when `image.scrambled`.
std::vector<uint8_t> serializeObject(const ObjectImage& image);

}  // namespace sorven::vm
