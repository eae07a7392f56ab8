/*
 * Flattens heap strings and arrays into a byte pool and rebuilds them with their sharing intact.
 * The writer works in two passes: `add` gives each object an offset and counts its references,
 * then `records` and `pool` write bytes that must match those offsets. The reader goes the other
 * way, making an object when a record or array element first names its offset and handing out the
 * same handle afterwards. Reference counts tie it together: the reader keeps one per object until
 * it is destroyed, and each record or element owns another.
 */
#include "persist/value_pool.h"

#include <algorithm>
#include <iterator>

#include "common/little_endian.h"

namespace sorven::persist {
namespace {

using vm::Handle;
using vm::Value;
using vm::ValueType;

constexpr uint32_t kStringHead = 12;       // count, own offset, length
// A number array ends with 4 bytes of padding where a string array has 4 unused bytes in its head,
// so both take 24 bytes plus 4 per element.
constexpr uint32_t kArrayHead = 20;        // count, own offset, three sizes
constexpr uint32_t kStringArrayHead = 24;  // the same and 4 unused bytes
constexpr uint32_t kNoString = 0xFFFFFFFF;

bool ownsObject(int32_t type) { return type >= 2 && type <= 5; }

int32_t elementCount(const vm::ArrayObject* array) {
  return array ? static_cast<int32_t>(array->elements.size()) : 0;
}

}  // namespace

void releaseAll(vm::Heap& heap, std::span<const Value> values) {
  // Gives back one count per value, so each value passed must own one.
  for (const Value& v : values) heap.release(v);
}

// --- writing

uint32_t PoolWriter::place(Handle handle, Kind kind) {
  // A shared object keeps its first offset and only gains a reference, whether a record or an
  // array element names it.
  if (auto it = placed_.find(handle); it != placed_.end()) {
    ++it->second.references;
    return it->second.offset;
  }
  uint32_t offset = size_;
  placed_[handle] = {offset, 1, kind};
  order_.push_back(handle);
  const vm::ArrayObject* array = heap_.array(handle);
  uint32_t elements = static_cast<uint32_t>(elementCount(array)) * 4;
  switch (kind) {
    // `size_` must grow by exactly what `pool` later writes, or each later offset is wrong. A
    // number array of 3 elements at offset 0 takes 20 + 12 + 4 = 36 bytes, so the next object
    // starts at 36.
    case Kind::String: size_ += kStringHead + static_cast<uint32_t>(heap_.stringLength(handle)); break;
    case Kind::Numbers: size_ += kArrayHead + elements + 4; break;
    case Kind::Strings:
      // The array's own size is added before its elements are placed, so they land behind it. For
      // {"ab", ""} at offset 0 the array takes 24 + 8 = 32 bytes, "ab" goes to 32 and the empty
      // string takes no space.
      size_ += kStringArrayHead + elements;
      // The element strings follow their array, each once; an empty element is written as
      // none (-1), as an element never assigned is.
      if (array)
        for (uint32_t element : array->elements)
          if (!heap_.text(element).empty()) place(element, Kind::String);
      break;
  }
  return offset;
}

void PoolWriter::add(std::span<const Value> values) {
  groups_.emplace_back(values.begin(), values.end());
  for (const Value& v : values) {
    if (!v.ownsObject()) continue;
    Kind kind = v.type == ValueType::String        ? Kind::String
                : v.type == ValueType::StringArray ? Kind::Strings
                                                   : Kind::Numbers;
    place(v.word, kind);
  }
}

std::vector<uint8_t> PoolWriter::records(size_t index) const {
  std::vector<uint8_t> out;
  for (const Value& v : groups_.at(index)) {
    appendLe32(out, v.id);
    appendLe32(out, static_cast<uint32_t>(v.type));
    // One of the last two words is 0: an object record carries its offset, since a handle means
    // nothing outside this heap, and a plain one carries its value. `at` finds every object here
    // because `add` placed it.
    appendLe32(out, v.ownsObject() ? placed_.at(v.word).offset : 0);
    appendLe32(out, v.ownsObject() ? 0 : v.word);
  }
  return out;
}

uint32_t PoolWriter::stringOffset(Handle element) const {
  // The test for empty must agree with the one in `place`; an element skipped there has no entry,
  // and `at` would throw.
  return heap_.text(element).empty() ? kNoString : placed_.at(element).offset;
}

void PoolWriter::writeString(std::vector<uint8_t>& out, Handle handle) const {
  const Placed& p = placed_.at(handle);
  appendLe32(out, static_cast<uint32_t>(p.references));
  appendLe32(out, p.offset);
  appendLe32(out, static_cast<uint32_t>(heap_.stringLength(handle)));
  std::string_view text = heap_.text(handle);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

std::vector<uint8_t> PoolWriter::pool() const {
  std::vector<uint8_t> out;
  out.reserve(size_);
  // `order_` is the order in which offsets were given out, so writing in it puts each object at
  // its recorded offset.
  for (Handle handle : order_) {
    const Placed& p = placed_.at(handle);
    if (p.kind == Kind::String) {
      writeString(out, handle);
      continue;
    }
    // A handle that names no array is written as an empty one.
    static const vm::ArrayObject kEmpty{{0, 0, 0}, {}};
    const vm::ArrayObject* found = heap_.array(handle);
    const vm::ArrayObject& array = found ? *found : kEmpty;
    bool strings = p.kind == Kind::Strings;
    appendLe32(out, static_cast<uint32_t>(p.references));
    appendLe32(out, p.offset);
    for (int32_t d : array.dims) appendLe32(out, static_cast<uint32_t>(d));
    if (strings) appendLe32(out, 0);
    for (uint32_t element : array.elements) appendLe32(out, strings ? stringOffset(element) : element);
    // The padding counted in `place` as the extra 4 bytes.
    if (!strings) appendLe32(out, 0);
  }
  return out;
}

// --- reading

PoolReader::~PoolReader() {
  // Drops the reader's own counts. Objects that returned records hold stay alive with exactly the
  // counts their holders own; those of a refused read lose their last one here.
  for (const auto& [offset, made] : made_) heap_.release(made.handle);
}

std::optional<std::vector<Value>> PoolReader::read(std::span<const uint8_t> bytes, size_t count, vm::Scope scope) {
  std::vector<Value> values;
  values.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* record = bytes.data() + i * kRecordSize;
    int32_t type = static_cast<int32_t>(loadLe32(record + 4));
    Value v{loadLe32(record), static_cast<ValueType>(type), scope, loadLe32(record + 12)};
    if (ownsObject(type)) {
      std::optional<Handle> handle = object(loadLe32(record + 8), v.type);
      // A refused object is turned into an invalid type, so that it shares the exit below with
      // unknown types. The current value owns nothing yet, so releasing the earlier ones is
      // enough.
      if (handle) v.word = *handle;
      else type = -1;
    }
    if (type < 0 || type > 5) {
      releaseAll(heap_, values);
      return std::nullopt;
    }
    values.push_back(v);
  }
  return values;
}

std::optional<Handle> PoolReader::object(uint32_t offset, ValueType type) {
  auto it = made_.find(offset);
  if (it == made_.end()) return make(offset, type);
  // One offset read as two kinds, or an array reached again from its own elements.
  if (it->second.type != type || it->second.handle == 0) return std::nullopt;
  // The new holder gets its own count. A string named by three records has four counts while the
  // reader lives and three afterwards.
  heap_.retain(it->second.handle);
  return it->second.handle;
}

std::optional<Handle> PoolReader::make(uint32_t offset, ValueType type) {
  std::optional<Handle> handle = type == ValueType::String ? makeString(offset) : makeArray(offset, type);
  if (handle) heap_.retain(*handle);  // one count for the record, one kept here
  return handle;
}

bool PoolReader::claim(uint32_t offset, uint64_t size) {
  uint64_t end = uint64_t{offset} + size;
  // Claimed ranges never overlap, so only the two neighbours matter: the next must not start
  // before `end`, and the previous must end by `offset`. With 0 to 16 taken, a claim at 16
  // succeeds and one at 12 is refused.
  auto next = claimed_.lower_bound(offset);
  if (next != claimed_.end() && next->first < end) return false;
  if (next != claimed_.begin() && std::prev(next)->second > offset) return false;
  claimed_.emplace(offset, end);
  return true;
}

std::optional<Handle> PoolReader::makeString(uint32_t offset) {
  if (!fits(offset, kStringHead)) return std::nullopt;
  uint32_t length = loadLe32(pool_, offset + 8);
  if (length == 0 || !fits(uint64_t{offset} + kStringHead, length)) return std::nullopt;
  // The range is claimed before the heap is touched, so a refusal leaves nothing to release.
  if (!claim(offset, kStringHead + uint64_t{length})) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(pool_.data()) + offset + kStringHead, length - 1);
  // The text ends at its first zero byte, even if the stored length goes on beyond it.
  text = text.substr(0, text.find('\0'));
  Handle handle = heap_.newString(text);
  made_[offset] = {ValueType::String, handle};
  return handle;
}

std::optional<Handle> PoolReader::makeArray(uint32_t offset, ValueType type) {
  bool strings = type == ValueType::StringArray;
  uint32_t head = strings ? kStringArrayHead : kArrayHead;
  if (!fits(offset, head)) return std::nullopt;
  int32_t dims[3];
  uint64_t count = 1;
  for (int i = 0; i < 3; ++i) {
    dims[i] = static_cast<int32_t>(loadLe32(pool_, offset + 8 + 4 * i));
    // Limiting each size and the running product to what the pool could hold keeps the
    // multiplication from overflowing and refuses huge arrays before anything is allocated. A size
    // of 0 is allowed and gives an empty array.
    if (dims[i] < 0 || static_cast<uint64_t>(dims[i]) > pool_.size()) return std::nullopt;
    count *= static_cast<uint64_t>(dims[i]);
    if (count > pool_.size() / 4) return std::nullopt;  // more elements than the pool holds
  }
  if (!fits(uint64_t{offset} + head, count * 4)) return std::nullopt;
  if (!claim(offset, head + count * 4)) return std::nullopt;
  Handle handle = heap_.newArray(type, dims[0], dims[1], dims[2]);
  vm::ArrayObject* array = heap_.array(handle);
  if (array->elements.size() != count) {  // beyond what the heap makes
    heap_.release(handle);
    return std::nullopt;
  }
  const uint8_t* words = pool_.data() + offset + head;
  if (!strings) {
    for (uint64_t i = 0; i < count; ++i) array->elements[i] = loadLe32(words + 4 * i);
    made_[offset] = {type, handle};
    return handle;
  }
  made_[offset] = {type, 0};  // an element naming this array again is refused
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t at = loadLe32(words + 4 * i);
    if (at == kNoString) continue;  // never assigned: stays the empty string
    std::optional<Handle> element = object(at, ValueType::String);
    if (!element) {
      // Removes the unfinished entry, so the destructor does not meet its handle of 0.
      made_.erase(offset);
      heap_.release(handle);
      return std::nullopt;
    }
    // Fetched again after `object`, which may have added a string to the heap. The old element is
    // released first, and the count that `object` returned passes to the array.
    array = heap_.array(handle);
    heap_.release(array->elements[i]);
    array->elements[i] = *element;
  }
  // From here the array can be shared by later records that name this offset.
  made_[offset].handle = handle;
  return handle;
}

}  // namespace sorven::persist
