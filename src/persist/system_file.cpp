/*
 * Turns the persistent variables and the seen-name hashes into one file image and reads them back.
 * Encoding has a PoolWriter place the objects first, then joins header, records and pool in that
 * order. Decoding empties both targets, takes the seen names from the header and leaves the
 * records and pool to a PoolReader, so damaged variables do not cost the seen names.
 */
#include "persist/system_file.h"

#include <algorithm>
#include <cstring>

#include "common/hash.h"
#include "common/little_endian.h"
#include "common/sjis.h"
#include "persist/value_pool.h"

namespace sorven::persist {
namespace {

// The table's 10000 words of 4 bytes end at 24 + 40000 = 40024, exactly where the records start.
constexpr size_t kCountOffset = 16, kPoolSizeOffset = 20, kTableOffset = 24;

}  // namespace

uint32_t SeenNames::hashOf(std::string_view name) {
  // Walked by characters, so that the second byte of a double-byte character is never a dot.
  for (size_t i = 0; i < name.size(); i += sjis::charLength(name, i)) {
    // Only the part before the first dot counts: "CG01.png" and "cg01.bmp" both hash as "cg01".
    if (name[i] == '.') {
      name = name.substr(0, i);
      break;
    }
  }
  return crc32(sjis::toLower(name));
}

int SeenNames::add(std::string_view name) {
  uint32_t hash = hashOf(name);
  for (uint32_t& entry : entries_) {
    // Used entries are contiguous, so the first 0 ends the search and is where a new hash goes. A
    // name already present succeeds even when the table is full.
    if (entry == hash) return 0;
    if (entry == 0) {
      entry = hash;
      return 0;
    }
  }
  return -1;
}

bool SeenNames::contains(std::string_view name) const {
  uint32_t hash = hashOf(name);
  for (uint32_t entry : entries_) {
    if (entry == 0) return false;
    if (entry == hash) return true;
  }
  return false;
}

std::vector<uint8_t> encodeSystemFile(std::span<const vm::Value> persistent, const vm::Heap& heap,
                                      const SeenNames& seen) {
  PoolWriter writer(heap);
  writer.add(persistent);
  std::vector<uint8_t> pool = writer.pool();
  std::vector<uint8_t> out(kSystemHeaderSize, 0);
  std::memcpy(out.data(), kSystemMagic.data(), kSystemMagic.size());
  storeLe32(out.data() + kCountOffset, static_cast<uint32_t>(persistent.size()));
  storeLe32(out.data() + kPoolSizeOffset, static_cast<uint32_t>(pool.size()));
  for (size_t i = 0; i < kSeenNameCount; ++i) storeLe32(out.data() + kTableOffset + 4 * i, seen.entries()[i]);
  std::vector<uint8_t> records = writer.records(0);
  out.insert(out.end(), records.begin(), records.end());
  out.insert(out.end(), pool.begin(), pool.end());
  return out;
}

SystemFileState decodeSystemFile(std::span<const uint8_t> file, vm::Heap& heap, vm::VariableTable& persistent,
                                 SeenNames& seen) {
  persistent.clear(heap);
  seen.clear();
  if (file.size() < kSystemHeaderSize) return SystemFileState::Absent;
  for (size_t i = 0; i < kSeenNameCount; ++i) seen.entries()[i] = loadLe32(file, kTableOffset + 4 * i);
  if (!std::equal(kSystemMagic.begin(), kSystemMagic.end(), file.begin())) return SystemFileState::Damaged;
  uint64_t count = loadLe32(file, kCountOffset);
  uint64_t poolSize = loadLe32(file, kPoolSizeOffset);
  uint64_t room = file.size() - kSystemHeaderSize;
  // The first test keeps the subtraction in the second from wrapping. With 100 bytes of room and 3
  // records, 48 go to the records and the pool may take up to 52; bytes after the pool are
  // ignored.
  if (count * kRecordSize > room || poolSize > room - count * kRecordSize) return SystemFileState::Damaged;
  std::span<const uint8_t> records = file.subspan(kSystemHeaderSize, count * kRecordSize);
  PoolReader reader(file.subspan(kSystemHeaderSize + count * kRecordSize, poolSize), heap);
  auto values = reader.read(records, count, vm::Scope::Persistent);
  if (!values) return SystemFileState::Damaged;
  // The table was cleared above, so no old records are overwritten here. The new values own their
  // counts, which remain when the reader drops its own.
  persistent.records() = std::move(*values);
  return SystemFileState::Read;
}

}  // namespace sorven::persist
