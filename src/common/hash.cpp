/*
 * CRC-32 comes from zlib, while the 64-bit hash runs byte by byte over a table computed at compile
 * time; built-in keys are CRC-32 values of a decorated name.
 */
#include "common/hash.h"

#include <zlib.h>

#include <array>
#include <string>

namespace sorven {
namespace {

constexpr std::array<uint64_t, 256> makeNameHashTable() {
  std::array<uint64_t, 256> table{};
  for (uint64_t i = 0; i < 256; ++i) {
    uint64_t v = i;
    for (int bit = 0; bit < 8; ++bit) {
      // The XOR comes before the shift, so the constant's lowest bit only clears the bit about to
      // drop out.
      if (v & 1) v ^= 0x85E1C3D753D46D27ull;
      v >>= 1;
    }
    table[i] = v;
  }
  return table;
}

constexpr std::array<uint64_t, 256> kNameHashTable = makeNameHashTable();

}  // namespace

uint32_t crc32(std::string_view bytes) {
  return static_cast<uint32_t>(
      ::crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

uint64_t nameHash64(std::string_view bytes) {
  // Starting from all ones and inverting at the end makes an empty name hash to 0.
  uint64_t crc = ~0ull;
  for (char c : bytes) crc = (crc >> 8) ^ kNameHashTable[(crc ^ static_cast<uint8_t>(c)) & 0xFF];
  return ~crc;
}

uint32_t builtinKey(std::string_view name) {
  std::string full = "$";
  full.append(name).append("@SORVEN_INTER");
  return crc32(full);
}

}  // namespace sorven
