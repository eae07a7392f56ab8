#pragma once
// Little-endian words of the engine's file formats, read and written byte by byte so that
// alignment and the host's byte order never matter. Callers check the bounds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sorven {

inline uint16_t loadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t loadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t loadLe16(std::span<const uint8_t> bytes, size_t at) { return loadLe16(bytes.data() + at); }
inline uint32_t loadLe32(std::span<const uint8_t> bytes, size_t at) { return loadLe32(bytes.data() + at); }

// The low 16 or all 32 bits of `value`.
inline void storeLe16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}
inline void storeLe32(uint8_t* p, uint32_t value) {
  storeLe16(p, value);
  storeLe16(p + 2, value >> 16);
}
inline void appendLe16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void appendLe32(std::vector<uint8_t>& out, uint32_t value) {
  appendLe16(out, value);
  appendLe16(out, value >> 16);
}

}  // namespace sorven
