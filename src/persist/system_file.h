#pragma once
// The system file: what outlives single games. The persistent variables with their value pool,
// and the seen-name table the scripts keep for galleries and the like.
//
//   0      16  magic "SorvenSysV1.100" and a zero byte
//   16      4  N, persistent variable records
//   20      4  P, pool size
//   24  40000  seen-name table: 10000 words, used ones first in order of addition, then zeros
//   40024      N records of 16 bytes, then the pool (as in save files)

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vm/value.h"
#include "vm/variables.h"

namespace sorven::persist {

inline constexpr std::string_view kSystemMagic{"SorvenSysV1.100\0", 16};
inline constexpr size_t kSeenNameCount = 10000;
inline constexpr size_t kSystemHeaderSize = 40024;

// Names a script has marked as seen, kept as hashes: the CRC-32 of the name cut at its first
// dot and lower-cased. 0 ends the used entries.
class SeenNames {
 public:
  static uint32_t hashOf(std::string_view name);
  // 0, or -1 when the table is full and the name is not in it.
  int add(std::string_view name);
  bool contains(std::string_view name) const;
  void clear() { entries_.fill(0); }

  std::array<uint32_t, kSeenNameCount>& entries() { return entries_; }
  const std::array<uint32_t, kSeenNameCount>& entries() const { return entries_; }

 private:
  std::array<uint32_t, kSeenNameCount> entries_{};
};

// The file for the persistent records (whose objects live in `heap`) and the seen names.
std::vector<uint8_t> encodeSystemFile(std::span<const vm::Value> persistent, const vm::Heap& heap,
                                      const SeenNames& seen);

enum class SystemFileState {
  Absent,   // missing or shorter than its header: everything starts empty
  Damaged,  // a wrong magic, or records or pool cut short or out of the pool: no variables
  Read,
};
// Reads `file` into the persistent table (emptied first) and the seen names (the header's
// table whenever the header is there).
SystemFileState decodeSystemFile(std::span<const uint8_t> file, vm::Heap& heap, vm::VariableTable& persistent,
                                 SeenNames& seen);

}  // namespace sorven::persist
