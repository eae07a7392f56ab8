/*
 * Turns the main thread and the globals into snapshot records and back. Code addresses are stored
 * as offsets into a named object, so a loaded object may have another base; values go through a
 * pool in three groups. Checking and restoring share rebuild(), which builds everything aside from
 * the machine. Only a complete result is moved in, and every value in it owns a heap count that
 * has to be released or handed over.
 */
#include "persist/machine_state.h"

#include <algorithm>
#include <utility>

#include "persist/value_pool.h"
#include "vm/opcode_table.h"

namespace sorven::persist {
namespace {

using vm::Frame;
using vm::ScriptObject;
using vm::Value;

// Stack room above the stored entries; the stack grows from there as the script pushes.
constexpr size_t kStackRoom = 1024;

// With base 4096, address 4112 gives 16. The result is 0 for no object, no address, or an address
// outside the object.
uint32_t relativeTo(const ScriptObject* object, uint32_t address) {
  return object && address && object->contains(address) ? address - object->base : 0;
}

FrameRecord frameRecord(vm::ObjectList& objects, const Frame& f, uint32_t position) {
  FrameRecord r;
  ScriptObject* object = objects.objectOfAddress(position);
  // The name is how a loaded frame finds its object again. Without an object it stays empty and
  // the position is 0.
  if (object) r.object = object->name.substr(0, kObjectNameSize - 1);
  r.position = relativeTo(object, position);
  r.base = f.base, r.top = f.top, r.discardResult = f.discardResult, r.line = f.line;
  // Targets are measured against the object holding the position, the same one rebuildFrame adds
  // them back to.
  r.skipA = relativeTo(object, f.skipA);
  r.skipB = relativeTo(object, f.skipB);
  r.skipC = relativeTo(object, f.skipC);
  r.breakTarget = relativeTo(object, f.breakTarget);
  r.returnTarget = relativeTo(object, f.returnTarget);
  return r;
}

// `index` is the place of the group in the order of the writer's add() calls.
RecordGroup group(const PoolWriter& writer, size_t index, size_t count) {
  return {static_cast<uint32_t>(count), writer.records(index)};
}

// A frame rebuilt from its record, or nothing when a position lies outside its object.
std::optional<Frame> rebuildFrame(const FrameRecord& r, const ScriptObject& object, int32_t stackSize) {
  auto inside = [&](uint32_t offset) { return offset < object.code.size(); };
  if (!inside(r.position)) return std::nullopt;
  // Both indexes run from 1 to the stored stack's size, so an empty stack refuses every frame.
  if (r.base < 1 || r.base > stackSize || r.top < 1 || r.top > stackSize) return std::nullopt;
  Frame f;
  f.position = object.base + r.position;
  f.base = r.base, f.top = r.top, f.discardResult = r.discardResult, f.line = r.line;
  // Skip targets count when positive, the break and return targets when not 0.
  std::pair<uint32_t, uint32_t*> targets[] = {{r.skipA, &f.skipA},
                                              {r.skipB, &f.skipB},
                                              {r.skipC, &f.skipC},
                                              {r.breakTarget, &f.breakTarget},
                                              {r.returnTarget, &f.returnTarget}};
  for (int i = 0; i < 5; ++i) {
    uint32_t stored = targets[i].first;
    // A stored 0xFFFFFFFF is -1 as a signed number: as a skip target it counts as not set, while
    // as a break or return target it goes on to the range check.
    bool set = i < 3 ? static_cast<int32_t>(stored) > 0 : stored != 0;
    if (!set) continue;
    if (!inside(stored)) return std::nullopt;
    *targets[i].second = object.base + stored;
  }
  return f;
}

}  // namespace

bool takeMachineState(vm::Machine& m, Snapshot& s) {
  vm::Thread* main = m.mainThread();
  if (!main) return false;
  s.frames.clear();
  // Called from the main thread, its innermost frame stands just after the built-in call, which
  // a loaded game makes again. Another thread's call finds the main thread parked where its
  // next pass goes on (a waiting call is already back at its start).
  bool calledFromMain = m.current() == main;
  // depth is the index of the innermost frame, so depth 2 means three frames.
  for (int d = 0; d <= main->depth; ++d) {
    const Frame& f = main->frames[d];
    uint32_t position = f.position;
    constexpr uint32_t kCallLength = vm::fixedLength(vm::Op::Builtin);
    // Steps back over the call instruction, in the innermost frame only. The comparison keeps a
    // small position from wrapping below 0.
    if (calledFromMain && d == main->depth && position >= kCallLength) position -= kCallLength;
    s.frames.push_back(frameRecord(m.objects(), f, position));
  }
  const std::vector<Value>& globals = m.globals().records();
  const std::vector<Value>& threadVariables = main->variables.records();
  // Only entries below the top are live. The clamp keeps the span inside the vector, and a
  // negative top gives an empty one.
  size_t top = static_cast<size_t>(std::clamp<int32_t>(main->top(), 0, static_cast<int32_t>(main->stack.size())));
  std::span<const Value> stack(main->stack.data(), top);
  // One writer takes all three groups, so an object that globals and stack share enters the pool
  // once. The add order must match the indexes 0, 1 and 2 below, and the pool is taken after the
  // last add.
  PoolWriter writer(m.heap());
  writer.add(globals);
  writer.add(threadVariables);
  writer.add(stack);
  s.globals = group(writer, 0, globals.size());
  s.threadVariables = group(writer, 1, threadVariables.size());
  s.stack = group(writer, 2, stack.size());
  s.pool = writer.pool();
  return true;
}

namespace {

// Frames and values rebuilt from a snapshot, each value owning one count in `heap`.
struct Rebuilt {
  std::vector<Frame> frames;
  std::vector<Value> globals, threadVariables, stack;
  // For a result that will not be moved into a machine; its counts would otherwise stay in the
  // heap.
  void release(vm::Heap& heap) {
    for (const auto* group : {&globals, &threadVariables, &stack}) releaseAll(heap, *group);
  }
};

std::optional<Rebuilt> rebuild(const Snapshot& s, vm::Heap& heap, const ObjectByName& objectByName) {
  // An empty list would give depth -1 on restoring, and restoreMachineState copies the frames with
  // no further check of their number.
  if (s.frames.empty() || s.frames.size() > static_cast<size_t>(vm::kMaxFrames)) return std::nullopt;
  Rebuilt r;
  int32_t stackSize = static_cast<int32_t>(s.stack.count);
  // Frames come before values, so a failure in this loop has no heap counts to give back.
  for (const FrameRecord& record : s.frames) {
    ScriptObject* object = objectByName(record.object);
    if (!object) return std::nullopt;
    std::optional<Frame> frame = rebuildFrame(record, *object, stackSize);
    if (!frame) return std::nullopt;
    r.frames.push_back(*frame);
  }
  PoolReader reader(s.pool, heap);
  auto globals = reader.read(s.globals.bytes, s.globals.count, vm::Scope::Global);
  auto threadVariables = reader.read(s.threadVariables.bytes, s.threadVariables.count, vm::Scope::Thread);
  auto stack = reader.read(s.stack.bytes, s.stack.count, vm::Scope::Local);
  // Groups that could be read are kept even when another failed, so that release() reaches their
  // counts.
  if (globals) r.globals = std::move(*globals);
  if (threadVariables) r.threadVariables = std::move(*threadVariables);
  if (stack) r.stack = std::move(*stack);
  if (!globals || !threadVariables || !stack) {
    r.release(heap);
    return std::nullopt;
  }
  return r;
}

}  // namespace

// Does the same rebuild as a real load but into a heap of its own. It still calls objectByName,
// which may read objects in.
bool checkMachineState(const Snapshot& s, const ObjectByName& objectByName) {
  vm::Heap scratch;
  std::optional<Rebuilt> r = rebuild(s, scratch, objectByName);
  if (r) r->release(scratch);
  return r.has_value();
}

bool restoreMachineState(const Snapshot& s, vm::Machine& m, const ObjectByName& objectByName) {
  vm::Thread* main = m.mainThread();
  if (!main) return false;
  vm::Heap& heap = m.heap();
  std::optional<Rebuilt> r = rebuild(s, heap, objectByName);
  // The last point of refusal: the machine's own values are untouched up to here.
  if (!r) return false;
  // The old values give up their heap counts before the new ones, which bring counts of their own,
  // take their place.
  m.globals().clear(heap);
  m.globals().records() = std::move(r->globals);
  main->variables.clear(heap);
  main->variables.records() = std::move(r->threadVariables);
  // Has to run while the old stack and frames still stand, as top() describes those.
  for (int32_t i = 0; i < main->top(); ++i) heap.release(main->stack[i]);
  // With 200 stored entries and a stack of 1000, the new size is 1224. A larger stack keeps its
  // size, and everything above the stored entries becomes an empty Value.
  main->stack.assign(std::max(main->stack.size(), r->stack.size() + kStackRoom), Value{});
  std::copy(r->stack.begin(), r->stack.end(), main->stack.begin());
  main->depth = static_cast<int32_t>(r->frames.size()) - 1;
  std::copy(r->frames.begin(), r->frames.end(), main->frames.begin());
  return true;
}

}  // namespace sorven::persist
