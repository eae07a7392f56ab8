#include "vm/variables.h"

namespace sorven::vm {

Value* VariableTable::create(Heap& heap, uint32_t id, Scope scope, ValueType type, uint16_t* slotHint) {
  // Growth in steps of 256, as the tables of the save format expect their capacity to grow.
  if (records_.size() + 8 >= records_.capacity()) records_.reserve(records_.capacity() + 256);
  Value v = heap.defaultValue(type);
  v.id = id;
  v.scope = scope;
  records_.push_back(v);
  if (slotHint) *slotHint = static_cast<uint16_t>(records_.size() - 1);
  return &records_.back();
}

void VariableTable::clear(Heap& heap) {
  for (const Value& v : records_) heap.release(v);
  records_.clear();
}

}  // namespace sorven::vm
