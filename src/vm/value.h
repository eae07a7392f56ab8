#pragma once
// Script values: the 16-byte record shared by stack entries and variables, and the heap of
// reference-counted strings and arrays that value words name by handle (never by address).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vm/builtin.h"

namespace sorven::vm {

enum class Scope : int32_t { Persistent = 0, Global = 1, Thread = 2, Local = 3 };

using Handle = uint32_t;  // 0 names nothing

struct Value {
  uint32_t id = 0;
  ValueType type = ValueType::Int;
  Scope scope = Scope::Local;
  uint32_t word = 0;

  static Value ofInt(int32_t v) { return {0, ValueType::Int, Scope::Local, static_cast<uint32_t>(v)}; }
  static Value ofFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return {0, ValueType::Float, Scope::Local, bits};
  }
  int32_t asInt() const { return static_cast<int32_t>(word); }
  float asFloat() const {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
  }
  bool ownsObject() const { return static_cast<int32_t>(type) >= static_cast<int32_t>(ValueType::String); }
};
static_assert(sizeof(Value) == 16);

inline bool isArrayType(ValueType type) {
  return type == ValueType::IntArray || type == ValueType::FloatArray || type == ValueType::StringArray;
}
inline uint32_t floatBits(float f) { return Value::ofFloat(f).word; }
inline float bitsFloat(uint32_t word) { return Value{0, ValueType::Float, Scope::Local, word}.asFloat(); }

struct ArrayObject {
  int32_t dims[3] = {1, 1, 1};
  std::vector<uint32_t> elements;  // value words; string handles for string arrays
};

// The object table. Slots are reused through a free list; a handle is slot index + 1.
class Heap {
 public:
  Heap();
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A new string of `text` plus the terminating zero, count 1.
  Handle newString(std::string_view text);
  // A new string of `left` then `right` (either may be text of this heap), count 1.
  Handle newString(std::string_view left, std::string_view right);
  // A new array with every element 0 (or a new empty string for string arrays), count 1.
  Handle newArray(ValueType arrayType, int32_t d1, int32_t d2, int32_t d3);

  void retain(Handle h);
  void release(Handle h);

  // Text without the terminating zero; "" for a handle that names no string.
  std::string_view text(Handle h) const;
  // Length field: text bytes including the terminating zero (1 for a bad handle).
  int32_t stringLength(Handle h) const;
  ArrayObject* array(Handle h);
  const ArrayObject* array(Handle h) const;
  bool isString(Handle h) const;

  size_t liveObjects() const { return live_; }

  // Values: count handling by type.
  void retain(const Value& v) {
    if (v.ownsObject()) retain(v.word);
  }
  void release(const Value& v) {
    if (v.ownsObject()) release(v.word);
  }
  // The default value of a type: 0, an empty string, or a 1 x 1 x 1 array.
  Value defaultValue(ValueType type);

 private:
  struct Slot {
    int32_t refs = 0;  // 0: free
    int32_t saveMark = 0;
    bool isArray = false;
    ValueType arrayType = ValueType::IntArray;
    std::string bytes;  // string text with its terminating zero
    ArrayObject arr;
  };
  Slot* slot(Handle h) {
    if (h - 1 >= slotCount_) return nullptr;  // 0 wraps round
    Slot& s = slots_[h - 1];
    return s.refs > 0 ? &s : nullptr;
  }
  const Slot* slot(Handle h) const { return const_cast<Heap*>(this)->slot(h); }
  void destroy(Handle h, Slot& s);  // the last count went
  void destroyArray(Slot& s);
  Handle allocate();
  static constexpr size_t kKeptCapacity = 64;

  std::vector<Slot> slots_;
  uint32_t slotCount_ = 0;  // slots_.size(), kept apart to spare a division on every lookup
  std::vector<Handle> free_;
  size_t live_ = 0;
};

// The common accessors are inline: the interpreter calls them for every string it touches.

inline void Heap::retain(Handle h) {
  if (Slot* s = slot(h)) ++s->refs;
}

inline void Heap::release(Handle h) {
  Slot* s = slot(h);
  if (s && --s->refs == 0) destroy(h, *s);
}

inline std::string_view Heap::text(Handle h) const {
  const Slot* s = slot(h);
  if (!s || s->isArray) return {};
  return std::string_view(s->bytes.data(), s->bytes.size() - 1);
}

inline int32_t Heap::stringLength(Handle h) const {
  const Slot* s = slot(h);
  if (!s || s->isArray) return 1;
  return static_cast<int32_t>(s->bytes.size());
}

inline bool Heap::isString(Handle h) const {
  const Slot* s = slot(h);
  return s && !s->isArray;
}

inline ArrayObject* Heap::array(Handle h) {
  Slot* s = slot(h);
  return s && s->isArray ? &s->arr : nullptr;
}

inline const ArrayObject* Heap::array(Handle h) const { return const_cast<Heap*>(this)->array(h); }

}  // namespace sorven::vm
