#include "vm/value.h"

#include <cstring>

namespace sorven::vm {

Heap::Heap() { slots_.reserve(1024); }
Heap::~Heap() = default;

Handle Heap::allocate() {
  ++live_;
  if (!free_.empty()) {
    Handle h = free_.back();
    free_.pop_back();
    slots_[h - 1].refs = 1;
    return h;
  }
  slots_.emplace_back();
  slots_.back().refs = 1;
  return ++slotCount_;
}

Handle Heap::newString(std::string_view text) {
  // Copied before a slot is taken: `text` may be another string of this table, which moves
  // when the table grows.
  return newString(text, {});
}

Handle Heap::newString(std::string_view left, std::string_view right) {
  // Either text may be a string of this table. When taking a slot does not move the table, the
  // text is written straight into the slot's own storage; otherwise it is copied out first.
  if (free_.empty() && slots_.size() == slots_.capacity()) {
    std::string bytes;
    bytes.reserve(left.size() + right.size() + 1);
    bytes.append(left).append(right).push_back('\0');
    Handle h = allocate();
    slots_[h - 1].isArray = false;
    slots_[h - 1].bytes = std::move(bytes);
    return h;
  }
  Handle h = allocate();
  Slot& s = slots_[h - 1];
  s.isArray = false;
  // A free slot's storage is no other string's, so the texts cannot overlap it.
  s.bytes.resize(left.size() + right.size() + 1);
  char* out = s.bytes.data();
  if (!left.empty()) std::memcpy(out, left.data(), left.size());
  if (!right.empty()) std::memcpy(out + left.size(), right.data(), right.size());
  out[left.size() + right.size()] = '\0';
  return h;
}

Handle Heap::newArray(ValueType arrayType, int32_t d1, int32_t d2, int32_t d3) {
  // Sizes below 1 make an empty array; element access reports it instead of dividing by zero.
  auto clampDim = [](int32_t d) { return d < 0 ? 0 : d; };
  // Refuses absurd sizes rather than exhausting memory; checked after each factor, so the
  // product of three large sizes cannot overflow. Every element of a string array is a heap
  // object of its own (some 80 bytes), so those stop at a sixteenth of the count.
  const int64_t kMaxElements = arrayType == ValueType::StringArray ? int64_t{1} << 22 : int64_t{1} << 26;
  int64_t count = 1;
  for (int32_t d : {d1, d2, d3})
    if (count <= kMaxElements) count *= clampDim(d);
  if (count > kMaxElements) count = 0, d1 = 0;
  std::vector<uint32_t> elements(static_cast<size_t>(count), 0);
  if (arrayType == ValueType::StringArray)
    for (uint32_t& e : elements) e = newString("");
  Handle h = allocate();
  Slot& s = slots_[h - 1];
  s.isArray = true;
  s.arrayType = arrayType;
  s.bytes.clear();
  s.arr.dims[0] = clampDim(d1);
  s.arr.dims[1] = clampDim(d2);
  s.arr.dims[2] = clampDim(d3);
  s.arr.elements = std::move(elements);
  return h;
}

void Heap::destroy(Handle h, Slot& s) {
  --live_;
  free_.push_back(h);
  // A freed slot keeps the storage of a short text for the next string it holds.
  if (s.bytes.capacity() > kKeptCapacity) s.bytes = {};
  else s.bytes.clear();
  if (s.isArray) destroyArray(s);
}

void Heap::destroyArray(Slot& s) {
  std::vector<uint32_t> elements;
  if (s.isArray) {
    if (s.arrayType == ValueType::StringArray) elements.swap(s.arr.elements);
    s.arr.elements = {};
  }
  for (uint32_t e : elements) release(e);
}

Value Heap::defaultValue(ValueType type) {
  Value v;
  v.type = type;
  switch (type) {
    case ValueType::Int:
    case ValueType::Float: break;
    case ValueType::String: v.word = newString(""); break;
    default: v.word = newArray(type, 1, 1, 1); break;
  }
  return v;
}

}  // namespace sorven::vm
