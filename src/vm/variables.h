#pragma once
// Variable tables of the persistent, global and thread scopes. Records are never removed while a
// table lives, so an index stays valid and the slot word in the loaded code works as a cache.

#include <cstdint>
#include <vector>

#include "vm/value.h"

namespace sorven::vm {

class VariableTable {
 public:
  VariableTable() { records_.reserve(1024); }

  // Slot-hinted lookup: the hint is tried first and rewritten on a search hit.
  Value* find(uint32_t id, uint16_t* slotHint = nullptr) {
    if (slotHint && *slotHint < records_.size() && records_[*slotHint].id == id) return &records_[*slotHint];
    for (size_t i = 0; i < records_.size(); ++i) {
      if (records_[i].id == id) {
        if (slotHint) *slotHint = static_cast<uint16_t>(i);
        return &records_[i];
      }
    }
    return nullptr;
  }
  // Appends a record holding the default value of `type`.
  Value* create(Heap& heap, uint32_t id, Scope scope, ValueType type, uint16_t* slotHint = nullptr);
  Value* findOrCreate(Heap& heap, uint32_t id, Scope scope, ValueType type, uint16_t* slotHint = nullptr) {
    if (Value* v = find(id, slotHint)) return v;
    return create(heap, id, scope, type, slotHint);
  }
  // Releases every value; the table is empty afterwards.
  void clear(Heap& heap);

  size_t size() const { return records_.size(); }
  std::vector<Value>& records() { return records_; }
  const std::vector<Value>& records() const { return records_; }

 private:
  std::vector<Value> records_;
};

// Replaces the record's value with `entry` (whose count the record takes over), keeping the
// record's identifier and scope.
inline void assignInto(Heap& heap, Value& record, const Value& entry) {
  Value old = record;
  record.type = entry.type;
  record.word = entry.word;
  heap.release(old);
}

}  // namespace sorven::vm
