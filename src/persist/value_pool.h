#pragma once
// The value pool of save and system files: every string and array that variable and stack
// records refer to, each written once however many records share it, and read back shared.
//
// Objects, all words 32-bit little-endian:
//   string        count, own offset, length with the zero, the text and its zero
//   int/float array  count, own offset, d1, d2, d3, d1*d2*d3 elements, 4 bytes of padding
//   string array  count, own offset, d1, d2, d3, 4 unused, one offset per element (-1: none),
//                 then the element strings not written before
// A 16-byte record: id, type, pool offset (types 2-5), value (types 0 and 1).

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "vm/value.h"

namespace sorven::persist {

inline constexpr size_t kRecordSize = 16;

// Lays out the objects of several groups of records in one pool, in the order the records are
// added, and writes the records with their offsets.
class PoolWriter {
 public:
  explicit PoolWriter(const vm::Heap& heap) : heap_(heap) {}
  // Adds a group of records; their bytes come from `records()` once every group is in.
  void add(std::span<const vm::Value> values);
  // Record bytes of group `index` (in the order of `add`).
  std::vector<uint8_t> records(size_t index) const;
  std::vector<uint8_t> pool() const;

 private:
  enum class Kind { String, Numbers, Strings };
  struct Placed {
    uint32_t offset = 0;
    int32_t references = 0;
    Kind kind = Kind::String;
  };
  uint32_t place(vm::Handle handle, Kind kind);
  void writeString(std::vector<uint8_t>& out, vm::Handle handle) const;
  uint32_t stringOffset(vm::Handle element) const;

  const vm::Heap& heap_;
  std::vector<std::vector<vm::Value>> groups_;
  std::unordered_map<vm::Handle, Placed> placed_;
  std::vector<vm::Handle> order_;  // objects in pool order, element strings after their array
  uint32_t size_ = 0;
};

// Rebuilds records from a pool. An object is made once and shared by every record that names
// its offset; a record whose offset, type or sizes do not fit the pool is refused.
class PoolReader {
 public:
  PoolReader(std::span<const uint8_t> pool, vm::Heap& heap) : pool_(pool), heap_(heap) {}
  ~PoolReader();
  PoolReader(const PoolReader&) = delete;
  PoolReader& operator=(const PoolReader&) = delete;

  // `count` records from `bytes` (which holds at least count * 16), each owning one count of
  // its object; nothing when any of them is refused.
  std::optional<std::vector<vm::Value>> read(std::span<const uint8_t> bytes, size_t count, vm::Scope scope);

 private:
  struct Made {
    vm::ValueType type;
    vm::Handle handle;  // 0 while a string array's elements are being read
  };
  std::optional<vm::Handle> object(uint32_t offset, vm::ValueType type);
  std::optional<vm::Handle> make(uint32_t offset, vm::ValueType type);
  std::optional<vm::Handle> makeString(uint32_t offset);
  std::optional<vm::Handle> makeArray(uint32_t offset, vm::ValueType type);
  // Objects may not share bytes: a pool whose objects overlap could otherwise make many large
  // objects out of one stretch of the file. False when [offset, offset + size) is taken.
  bool claim(uint32_t offset, uint64_t size);
  bool fits(uint64_t offset, uint64_t size) const { return offset <= pool_.size() && size <= pool_.size() - offset; }

  std::span<const uint8_t> pool_;
  vm::Heap& heap_;
  std::unordered_map<uint32_t, Made> made_;  // each holds one count of its own
  std::map<uint32_t, uint64_t> claimed_;     // first byte -> one past the last, of each object
};

// Releases the objects of `values`.
void releaseAll(vm::Heap& heap, std::span<const vm::Value> values);

}  // namespace sorven::persist
