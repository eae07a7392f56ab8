/*
 * Runs registered built-ins for script threads and manages those threads, their value stacks and
 * their share of the heap's reference counts. add() files a handler under a key; dispatch() looks
 * it up, copies the arguments off the stack, calls the handler and puts the result where the
 * arguments were. The stack operations work on the innermost frame of current_, so a thread has to
 * be made current before they are used. A handler may free or switch that thread or push frames of
 * its own, so code that resumes after one checks current_ and the depth first. Threads asked to
 * end pass through their return targets and end function in handleEndingThreads() before
 * freeThread() gives back what they hold.
 */
#include "vm/machine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/float_to_int.h"
#include "common/format.h"
#include "common/hash.h"
#include "vm/opcode_table.h"

namespace sorven::vm {

// --- machine

Machine::Machine(ScriptErrors& errors, MachineLinks links)
    : errors_(errors), text_(links.text), debugger_(links.debugger) {}

// Threads and tables hand their references back explicitly, since clearing them takes the heap as
// an argument. This has to happen in the body, while every member still exists.
Machine::~Machine() {
  freeAllThreads();
  persistent_.clear(heap_);
  globals_.clear(heap_);
}

void Machine::add(const BuiltinDeclaration& declaration, Handler handler) {
  BuiltinEntry entry{std::string(declaration.name), declaration.group, BuiltinSignature(declaration.arguments),
                     std::move(handler)};
  // The table is keyed by the value of builtinKey, not by the name, so two different names that
  // share a key are refused as well.
  if (!builtins_.emplace(builtinKey(declaration.name), std::move(entry)).second)
    throw std::logic_error("built-in " + std::string(declaration.name) + " is registered twice");
}

void Machine::addPlain(std::string_view name, PlainBuiltin handler) {
  add({name, "values?...", BuiltinGroup::Plain, {}}, {std::move(handler), {}, {}});
}

void Machine::addWaiting(std::string_view name, WaitingBuiltin handler) {
  add({name, "values?...", BuiltinGroup::Waiting, {}}, {{}, std::move(handler), {}});
}

std::vector<uint32_t> Machine::builtinKeys() const {
  std::vector<uint32_t> keys;
  keys.reserve(builtins_.size());
  for (const auto& [key, entry] : builtins_) keys.push_back(key);
  // The map has no order of its own; sorting gives tools the same list whatever the insertion
  // order was.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The persistent variables and the read marks are left as they are. The old threads go before the
// new one is made, so id 0 names one thread, and current_ is null in between.
void Machine::reset() {
  events_.removeNonSystem();
  freeAllThreads();
  globals_.clear(heap_);
  readMarkFlag_ = 0;
  forcedReadName_.clear();
  stop_ = kContinue;
  makeCurrent(&createThread(0));
}

void Machine::handleEndingThreads() {
  bool mainEnding = false;
  // Works on a copy of the pointers because freeThread() erases from threads_. It removes just the
  // thread it is given, so the pointers still to be visited stay valid.
  std::vector<Thread*> list;
  for (auto& t : threads_) list.push_back(t.get());
  for (Thread* t : list) {
    if (t->state == ThreadState::AskedToEnd) {
      if (t->id == 0) mainEnding = true;
      bool anyTarget = false;
      // With targets 0x40, 0 and 0x90 in three frames, the positions become 0x40, 0 and 0x90 and
      // the thread goes on running. Clearing returnTarget keeps a second request from entering the
      // same target again.
      for (int d = 0; d <= t->depth; ++d) {
        Frame& f = t->frames[d];
        if (f.returnTarget) {
          f.position = f.returnTarget;
          f.returnTarget = 0;
          f.clearWait();
          anyTarget = true;
        } else {
          f.position = 0;
        }
      }
      if (anyTarget) {
        t->state = ThreadState::RunningReturnTargets;
        continue;
      }
      t->state = ThreadState::ReturnTargetsDone;
    }
    if (t->state == ThreadState::ReturnTargetsDone && t->endFunction) {
      Thread* saved = current_;
      // dropTo() and pushInt() act on the current thread, so t takes that place for a moment.
      current_ = t;
      // Must come before depth is set to 0: the innermost frame has the highest top, and starting
      // from frame 0's top would leave the entries above it unreleased.
      dropTo(1);
      t->depth = 0;
      t->frames[0] = Frame{};
      t->frames[0].top = 1;
      // The end function gets an argument count of 0, at entry 1, so its base is 2, the same
      // layout enterFunction() builds.
      pushInt(0);
      t->frames[0].base = t->frames[0].top;
      t->frames[0].position = t->endFunction;
      // Cleared so that the thread is freed, not sent through the function again, when it next
      // reaches ReturnTargetsDone.
      t->endFunction = 0;
      t->state = ThreadState::RunningEndFunction;
      current_ = saved == t ? t : saved;
      continue;
    }
    if (t->state == ThreadState::ReturnTargetsDone || t->state == ThreadState::ToBeFreed) {
      if (t->id == 0) mainEnding = true;
      freeThread(t);
    }
  }
  if (!mainThread()) mainEnding = true;
  // The loop above has already run, so requests made here are acted on at the next call. Cutting
  // the parent link means a child is asked through it once.
  for (auto& t : threads_) {
    if (t->parent && t->parent->state != ThreadState::Running) t->state = ThreadState::AskedToEnd, t->parent = nullptr;
    if (mainEnding && t->state == ThreadState::Running) t->state = ThreadState::AskedToEnd;
  }
}

Thread& Machine::createThread(int32_t id) {
  if (threads_.size() >= kMaxThreads) throw std::bad_alloc();  // the allocation box ends the run
  auto thread = std::make_unique<Thread>();
  thread->id = id;
  // The list owns threads through pointers, so the returned reference survives later insertions.
  // The new thread is not made current.
  threads_.insert(threads_.begin(), std::move(thread));
  return *threads_.front();
}

// A pointer that is not in the list is ignored. The stack entries are released from 1 up, entry 0
// being no script value, and the erase comes last because it destroys the thread the earlier steps
// read.
void Machine::freeThread(Thread* thread) {
  auto it = std::find_if(threads_.begin(), threads_.end(), [&](const auto& t) { return t.get() == thread; });
  if (it == threads_.end()) return;
  for (int32_t i = 1; i < thread->top() && i < static_cast<int32_t>(thread->stack.size()); ++i)
    heap_.release(thread->stack[i]);
  thread->variables.clear(heap_);
  events_.removeThread(thread->id);
  // A child loses its parent and is asked to end.
  for (auto& other : threads_) {
    if (other->parent != thread) continue;
    other->parent = nullptr;
    if (other->state == ThreadState::Running) other->state = ThreadState::AskedToEnd;
  }
  // Callers that resume after a handler compare current_ with their saved thread, and this null
  // tells them not to touch it.
  if (current_ == thread) current_ = nullptr;
  threads_.erase(it);
}

void Machine::freeAllThreads() {
  while (!threads_.empty()) freeThread(threads_.front().get());
}

Thread* Machine::findThread(int32_t id) {
  for (auto& t : threads_)
    if (t->id == id) return t.get();
  return nullptr;
}

// Keeps 8 entries spare: a stack of 256 with its top at 248 grows to 512. Growing can move the
// entries, so a Value* or Value& into the stack must not be used after a push.
void Machine::ensureRoom() {
  Thread& t = *current_;
  if (t.top() >= static_cast<int32_t>(t.stack.size()) - 8) t.stack.resize(t.stack.size() + 256);
}

void Machine::push(Value v) {
  ensureRoom();
  Frame& f = frame();
  current_->stack[f.top++] = v;
}

void Machine::pushString(std::string_view text) {
  Value v;
  v.type = ValueType::String;
  v.word = heap_.newString(text);
  push(v);
}

void Machine::pop() {
  Frame& f = frame();
  if (f.top <= 1) return;  // entry 0 stays
  heap_.release(current_->stack[--f.top]);
}

Value Machine::popValue() {
  Frame& f = frame();
  // An empty stack gives int 0, which holds no object, so the caller can treat it like any other
  // value.
  if (f.top <= 1) return Value::ofInt(0);
  return current_->stack[--f.top];
}

Value& Machine::topEntry() {
  Frame& f = frame();
  return current_->stack[std::max(f.top - 1, 0)];
}

void Machine::showText() {
  // show() may free the thread, so current_ is compared before thread->depth is read.
  Thread* thread = current_;
  const int32_t depth = thread->depth;
  // The layout may have called handlers in frames of their own: the print runs again in its
  // frame once they have returned.
  if (!text_.show() && current_ == thread && thread->depth >= depth)
    thread->frames[depth].position -= fixedLength(Op::Show);
}

void Machine::dropTo(int32_t index) {
  Frame& f = frame();
  // The clamp protects entry 0. An index at or above the top releases nothing.
  index = std::max(index, 1);
  while (f.top > index) heap_.release(current_->stack[--f.top]);
}

void Machine::enterFunction(uint32_t address, int argc, bool discardResult) {
  Thread& t = *current_;
  if (t.depth + 1 >= kMaxFrames) {
    errors_.fatal(message("スタックオーバーフロー : ネストが深すぎます"));
    throw RuntimeExit{-1, true};
  }
  Frame& caller = t.frame();
  caller.discardResult = discardResult ? 1 : 0;
  // Pushed while the caller is still the current frame, since push() moves the top of frame().
  pushInt(argc);
  Frame& callee = t.frames[++t.depth];
  callee = Frame{};
  callee.position = address;
  callee.line = caller.line;
  callee.base = callee.top = caller.top;
  // With the caller's top at 10 and argc 2, the arguments are entries 8 and 9, the count goes to
  // 10, the callee's base is 11 and the caller's top falls to 8. Nothing is released: the entries
  // stay below the callee's base for it to read.
  caller.top = std::max(caller.top - (argc + 1), 1);
}

uint32_t Machine::findFunction(uint32_t hash) {
  // A miss is repeated after every Retry; the bound only guards sinks that never cancel.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Without a current thread there is no object to prefer.
    ScriptObject* own = current_ ? objects_.objectOfAddress(frame().position) : nullptr;
    if (uint32_t address = objects_.findFunction(hash, own)) return address;
    errors_.reportAlways(message(
        "関数 [%08X] がメモリ上に発見できませんでした。\n関数が存在する場合には、$load_libraryを忘れていませんか？\n"
        "グループ指定(@～～)は正しく行われていますか？",
        hash));
  }
  throw RuntimeExit{-1, true};
}

std::string Machine::withLocation(const std::string& text) {
  if (!current_) return text;
  Thread& t = *current_;
  if (!objects_.objectOfAddress(t.frame().position)) return text;
  // At most the four innermost frames are named: at depth 5 these are frames 2 to 5. From four
  // frames up the message starts on a new line.
  int frames = std::min(t.depth + 1, 4);
  std::string prefix;
  for (int i = t.depth - frames + 1; i <= t.depth; ++i) {
    ScriptObject* o = objects_.objectOfAddress(t.frames[i].position);
    if (!prefix.empty()) prefix += '.';
    prefix += format("%s(%d)", o ? o->name.c_str() : "", t.frames[i].line);
  }
  return prefix + (t.depth + 1 > 3 ? " : \n" : " : ") + text;
}

// --- variable store

Value* Machine::findVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot) {
  switch (scope) {
    case Scope::Persistent: return persistent_.find(id, slotHint);
    case Scope::Global: return globals_.find(id, slotHint);
    case Scope::Thread: return current_->variables.find(id);
    case Scope::Local: {
      // Slots may be negative and then reach below the base: with base 11, slot -1 is the argument
      // count at 10 and slot -2 the entry at 9. The range check keeps out entry 0 and anything at
      // or above the top.
      int32_t index = frame().base + localSlot;
      if (index < 1 || index >= frame().top) return nullptr;
      return &current_->stack[index];
    }
  }
  return nullptr;
}

Value* Machine::findOrCreateVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot, ValueType type) {
  switch (scope) {
    case Scope::Persistent: return persistent_.findOrCreate(heap_, id, scope, type, slotHint);
    case Scope::Global: return globals_.findOrCreate(heap_, id, scope, type, slotHint);
    case Scope::Thread: return current_->variables.findOrCreate(heap_, id, scope, type);
    // A local is a stack slot and cannot be created, so this is null when the slot is off the
    // stack, and the type is not used.
    case Scope::Local: return findVariable(scope, id, slotHint, localSlot);
  }
  return nullptr;
}

Value* Machine::findVariableByName(uint32_t id) {
  if (Value* v = persistent_.find(id)) return v;
  if (Value* v = globals_.find(id)) return v;
  return current_ ? current_->variables.find(id) : nullptr;
}

// --- dispatch

BuiltinArgument Machine::readArgument(const Value& value, ParameterKind kind) const {
  BuiltinArgument argument;
  argument.kind = kind;
  argument.type = value.type;
  // No reference is taken here; the stack entry goes on holding the object while the handler runs.
  argument.word = value.word;
  if (value.type == ValueType::Float) {
    float f = value.asFloat();
    argument.integer = truncateToInt(f);
    argument.real = f;
  } else if (value.type == ValueType::Int) {
    argument.integer = value.asInt();
    argument.real = static_cast<float>(value.asInt());
  }
  // Text and elements are copied just for parameters whose kind asks for them; otherwise the
  // handler sees the type and the word.
  if (value.type == ValueType::String && (kind == ParameterKind::String || kind == ParameterKind::Any))
    argument.text = heap_.text(value.word);
  if (value.type == ValueType::IntArray && kind == ParameterKind::IntArray) {
    if (const ArrayObject* array = heap_.array(value.word))
      argument.elements.assign(array->elements.begin(), array->elements.end());
  }
  return argument;
}

// Argument 0 is the top entry: the compiler pushes the last argument first.
std::vector<BuiltinArgument> Machine::readArguments(const BuiltinEntry& entry, int32_t first, int count) const {
  // With first 5 and count 3, argument 0 is entry 7 and argument 2 is entry 5.
  std::vector<BuiltinArgument> arguments;
  arguments.reserve(count);
  for (int i = 0; i < count; ++i)
    arguments.push_back(readArgument(current_->stack[first + count - 1 - i], entry.signature.kindAt(i)));
  return arguments;
}

// Takes over the result's array reference, so a result goes either here or to discardResult(), not
// to both.
Value Machine::resultValue(const BuiltinCall::Result& result) {
  if (!result.set) return Value::ofInt(0);
  if (result.type == ValueType::String) return Value{0, ValueType::String, Scope::Local, heap_.newString(result.text)};
  return Value{0, result.type, Scope::Local, result.word};
}

void Machine::discardResult(const BuiltinCall::Result& result) {
  // A string result is still plain text at this point and has no heap object to give back.
  if (result.set && isArrayType(result.type)) heap_.release(result.word);
}

// The built-in called event handlers in its own thread: their frames stand above its arguments.
// The arguments give way to the result, and the handlers' part of the stack moves with it, so
// that the handlers run first and the call's frame then goes on with its result in place.
void Machine::settleUnderHandlers(int32_t depth, int32_t first, bool keep, const BuiltinCall::Result& result) {
  Thread& t = *current_;
  Frame& caller = t.frames[depth];
  const int32_t end = caller.top, used = t.frames[t.depth].top;
  // With first 5, end 8, used 12 and a kept result, shift is -2: entries 8 to 11 move to 6 to 9
  // and the result goes to 5. Shift is positive just when there were no arguments and the result
  // is kept.
  const int32_t kept = keep ? 1 : 0, shift = first + kept - end;
  for (int32_t i = first; i < end; ++i) heap_.release(t.stack[i]);
  if (used + shift + 8 >= static_cast<int32_t>(t.stack.size())) t.stack.resize(t.stack.size() + 256);
  // Moving up overlaps the source from above, so the copy has to run from the end.
  if (shift > 0) std::copy_backward(t.stack.begin() + end, t.stack.begin() + used, t.stack.begin() + used + shift);
  else std::copy(t.stack.begin() + end, t.stack.begin() + used, t.stack.begin() + end + shift);
  for (int32_t d = depth + 1; d <= t.depth; ++d) t.frames[d].base += shift, t.frames[d].top += shift;
  caller.top = first + kept;
  // Written after the move, because with no arguments this slot held the handlers' first entry.
  if (keep) t.stack[first] = resultValue(result);
  else discardResult(result);
}

void Machine::dispatch(uint32_t key, int argc, bool keep) {
  auto it = builtins_.find(key);
  if (it != builtins_.end() && it->second.group == BuiltinGroup::SelfManaging) {
    it->second.handler.selfManaging(argc, keep);
    return;
  }
  Thread* thread = current_;
  int32_t first = std::max(frame().top - argc, 1);
  // A count larger than the stack is cut down: top 3 and argc 5 give first 1 and argc 2.
  argc = frame().top - first;
  if (it == builtins_.end()) {
    scriptError(message("組み込み関数[%08X]は定義されていません", key));
    // An int 0 still stands in for a keeping call, so the expression stays balanced.
    dropTo(first);
    if (keep) pushInt(0);
    return;
  }
  const BuiltinEntry& entry = it->second;
  Frame& caller = frame();
  const int32_t depth = thread->depth;
  BuiltinCall call(entry.name, readArguments(entry, first, argc), caller.waitDeadline, caller.waitFrame);
  if (entry.group == BuiltinGroup::Waiting) {
    // The arguments stay on the stack, so the repeated instruction finds them again. The frame is
    // rewound only if the thread is still current, as it may have been freed.
    if (!entry.handler.waiting(call)) {
      discardResult(call.result());
      if (current_ == thread) {
        stop_ = kWaiting;
        caller.position -= fixedLength(Op::Builtin);  // back to the call, for the next pass
      }
      return;
    }
  } else {
    entry.handler.plain(call);
  }
  if (current_ == thread && thread->depth > depth) return settleUnderHandlers(depth, first, keep, call.result());
  // The thread is gone or switched, or its stack was cut below the arguments, so there is no place
  // left for the result.
  if (current_ != thread || thread->top() < first) {
    discardResult(call.result());
    return;
  }
  // With first 5 and top 8 a kept result lands in entry 5 and the top becomes 6. An unkept one is
  // released, including a string created just now.
  Value result = resultValue(call.result());
  dropTo(first);
  if (keep) push(result);
  else heap_.release(result);
}

}  // namespace sorven::vm
