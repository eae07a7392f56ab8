#pragma once
// Small game folders and archives written byte by byte, for the storage and config tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace sorven::testing {

// Little-endian words and raw text appended in order: the archive layout written by hand.
class Bytes {
 public:
  Bytes& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& magic(int version) {
    text("SorvenArcV" + std::to_string(version) + ".000");
    bytes.push_back(0);
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(uint8_t(v >> shift));
    return *this;
  }
  Bytes& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
  std::vector<uint8_t> bytes;
};

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

inline void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& content) {
  writeFile(file, std::string(content.begin(), content.end()));
}

// Keys of test names, worked out with python3 (zlib.crc32 and a loop over the 64-bit table).
inline constexpr uint32_t kCrcBg012Png = 0xcea28c1d;
inline constexpr uint64_t kHashBg012Png = 0xab176c0d84a2ffd2;
inline constexpr uint32_t kCrcATxt = 0xc1ebf7ba;
inline constexpr uint64_t kHashATxt = 0x91f37413e5ec9166;
inline constexpr uint32_t kCrcBTxt = 0x864b8d6a;
inline constexpr uint64_t kHashBTxt = 0xd8dfcb72f8a06d68;

// "SorvenArcV2.000" archive holding a.txt = "alpha" and bg012.png = "PNGDATA", sorted by key.
inline std::vector<uint8_t> smallV2Archive() {
  // 28 header + 2 * 12 table = 52; bg012.png (0xcea28c1d) sorts after a.txt (0xc1ebf7ba).
  return Bytes().magic(2).u32(2).u32(0).u32(0)
      .u32(kCrcATxt).u32(52).u32(5)
      .u32(kCrcBg012Png).u32(57).u32(7)
      .text("alpha").text("PNGDATA").bytes;
}

}  // namespace sorven::testing
