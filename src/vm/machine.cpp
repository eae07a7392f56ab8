#include "vm/machine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "common/format.h"
#include "common/hash.h"

namespace sorven::vm {

// --- built-in calls

const Value& MachineCall::arg(int index) const {
  static const Value kMissing;
  if (index < 0 || index >= count_) return kMissing;
  return m_.current_->stack[first_ + count_ - 1 - index];
}

ValueType MachineCall::argType(int index) const { return arg(index).type; }

int32_t MachineCall::intArg(int index) const {
  const Value& v = arg(index);
  if (v.type == ValueType::Float) {
    float f = v.asFloat();
    return std::isfinite(f) && std::fabs(f) < 2147483520.0f ? static_cast<int32_t>(f) : 0;
  }
  return v.asInt();
}

float MachineCall::floatArg(int index) const {
  const Value& v = arg(index);
  return v.type == ValueType::Float ? v.asFloat() : static_cast<float>(v.asInt());
}

std::string MachineCall::stringArg(int index) const {
  const Value& v = arg(index);
  return v.type == ValueType::String ? std::string(m_.heap.text(v.word)) : std::string();
}

void MachineCall::returnString(std::string_view sjisText) {
  Value v;
  v.type = ValueType::String;
  v.word = m_.heap.newString(sjisText);
  result(v);
}

void MachineCall::result(Value v) {
  if (hasResult_) m_.heap.release(result_);
  result_ = v;
  hasResult_ = true;
}

int32_t& MachineCall::waitDeadline() { return m_.frame().waitDeadline; }
int32_t& MachineCall::waitFrame() { return m_.frame().waitFrame; }

// --- machine

Machine::Machine(ScriptErrors& errors) : errors_(errors) {}

Machine::~Machine() {
  freeAllThreads();
  persistent.clear(heap);
  globals.clear(heap);
}

void Machine::addPlain(std::string_view name, PlainBuiltin handler) {
  builtins_[builtinKey(name)] = {BuiltinEntry::Group::Plain, [h = std::move(handler)](MachineCall& c) { h(c); }, {}, {}};
}

void Machine::addMachinePlain(std::string_view name, std::function<void(MachineCall&)> handler) {
  builtins_[builtinKey(name)] = {BuiltinEntry::Group::Plain, std::move(handler), {}, {}};
}

std::vector<uint32_t> Machine::builtinKeys() const {
  std::vector<uint32_t> keys;
  keys.reserve(builtins_.size());
  for (const auto& [key, entry] : builtins_) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

void Machine::addWaiting(std::string_view name, WaitingBuiltin handler) {
  builtins_[builtinKey(name)] = {BuiltinEntry::Group::Waiting, {}, std::move(handler), {}};
}

void Machine::addSelfManaging(std::string_view name, SelfManagingBuiltin handler) {
  builtins_[builtinKey(name)] = {BuiltinEntry::Group::SelfManaging, {}, {}, std::move(handler)};
}

void Machine::reset() {
  events.removeNonSystem();
  freeAllThreads();
  globals.clear(heap);
  pendingText.clear();
  readMarkFlag = 0;
  forcedReadName.clear();
  stop_ = kContinue;
  makeCurrent(&createThread(0));
}

void Machine::handleEndingThreads() {
  bool mainEnding = false;
  std::vector<Thread*> list;
  for (auto& t : threads_) list.push_back(t.get());
  for (Thread* t : list) {
    if (t->state == ThreadState::AskedToEnd) {
      if (t->id == 0) mainEnding = true;
      bool anyTarget = false;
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
      current_ = t;
      dropTo(1);
      t->depth = 0;
      t->frames[0] = Frame{};
      t->frames[0].top = 1;
      pushInt(0);
      t->frames[0].base = t->frames[0].top;
      t->frames[0].position = t->endFunction;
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
  for (auto& t : threads_) {
    if (t->parent && t->parent->state != ThreadState::Running) t->state = ThreadState::AskedToEnd, t->parent = nullptr;
    if (mainEnding && t->state == ThreadState::Running) t->state = ThreadState::AskedToEnd;
  }
}

Thread& Machine::createThread(int32_t id) {
  if (threads_.size() >= kMaxThreads) throw std::bad_alloc();  // the allocation box ends the run
  auto thread = std::make_unique<Thread>();
  thread->id = id;
  threads_.insert(threads_.begin(), std::move(thread));
  return *threads_.front();
}

void Machine::freeThread(Thread* thread) {
  auto it = std::find_if(threads_.begin(), threads_.end(), [&](const auto& t) { return t.get() == thread; });
  if (it == threads_.end()) return;
  for (int32_t i = 1; i < thread->top() && i < static_cast<int32_t>(thread->stack.size()); ++i)
    heap.release(thread->stack[i]);
  thread->variables.clear(heap);
  events.removeThread(thread->id);
  // A child loses its parent and is asked to end.
  for (auto& other : threads_) {
    if (other->parent != thread) continue;
    other->parent = nullptr;
    if (other->state == ThreadState::Running) other->state = ThreadState::AskedToEnd;
  }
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
  v.word = heap.newString(text);
  push(v);
}

void Machine::pop() {
  Frame& f = frame();
  if (f.top <= 1) return;  // entry 0 stays
  heap.release(current_->stack[--f.top]);
}

Value Machine::popValue() {
  Frame& f = frame();
  if (f.top <= 1) return Value::ofInt(0);
  return current_->stack[--f.top];
}

Value& Machine::topEntry() {
  Frame& f = frame();
  return current_->stack[std::max(f.top - 1, 0)];
}

void Machine::dropTo(int32_t index) {
  Frame& f = frame();
  index = std::max(index, 1);
  while (f.top > index) heap.release(current_->stack[--f.top]);
}

void Machine::enterFunction(uint32_t address, int argc, bool discardResult) {
  Thread& t = *current_;
  if (t.depth + 1 >= kMaxFrames) {
    errors_.fatal(message("スタックオーバーフロー : ネストが深すぎます"));
    throw RuntimeExit{-1, true};
  }
  Frame& caller = t.frame();
  caller.discardResult = discardResult ? 1 : 0;
  pushInt(argc);
  Frame& callee = t.frames[++t.depth];
  callee = Frame{};
  callee.position = address;
  callee.line = caller.line;
  callee.base = callee.top = caller.top;
  caller.top = std::max(caller.top - (argc + 1), 1);
}

uint32_t Machine::findFunction(uint32_t hash) {
  // A miss is repeated after every Retry; the bound only guards sinks that never cancel.
  for (int attempt = 0; attempt < 100; ++attempt) {
    ScriptObject* own = current_ ? objects.objectOfAddress(frame().position) : nullptr;
    if (uint32_t address = objects.findFunction(hash, own)) return address;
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
  if (!objects.objectOfAddress(t.frame().position)) return text;
  int frames = std::min(t.depth + 1, 4);
  std::string prefix;
  for (int i = t.depth - frames + 1; i <= t.depth; ++i) {
    ScriptObject* o = objects.objectOfAddress(t.frames[i].position);
    if (!prefix.empty()) prefix += '.';
    prefix += format("%s(%d)", o ? o->name.c_str() : "", t.frames[i].line);
  }
  return prefix + (t.depth + 1 > 3 ? " : \n" : " : ") + text;
}

// --- variable store

Value* Machine::findVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot) {
  switch (scope) {
    case Scope::Persistent: return persistent.find(id, slotHint);
    case Scope::Global: return globals.find(id, slotHint);
    case Scope::Thread: return current_->variables.find(id);
    case Scope::Local: {
      int32_t index = frame().base + localSlot;
      if (index < 1 || index >= frame().top) return nullptr;
      return &current_->stack[index];
    }
  }
  return nullptr;
}

Value* Machine::findOrCreateVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot, ValueType type) {
  switch (scope) {
    case Scope::Persistent: return persistent.findOrCreate(heap, id, scope, type, slotHint);
    case Scope::Global: return globals.findOrCreate(heap, id, scope, type, slotHint);
    case Scope::Thread: return current_->variables.findOrCreate(heap, id, scope, type);
    case Scope::Local: return findVariable(scope, id, slotHint, localSlot);
  }
  return nullptr;
}

Value* Machine::findVariableByName(uint32_t id) {
  if (Value* v = persistent.find(id)) return v;
  if (Value* v = globals.find(id)) return v;
  return current_ ? current_->variables.find(id) : nullptr;
}

// --- dispatch

void Machine::dispatch(uint32_t key, int argc, bool keep) {
  auto it = builtins_.find(key);
  if (it != builtins_.end() && it->second.group == BuiltinEntry::Group::SelfManaging) {
    it->second.selfManaging(argc, keep);
    return;
  }
  Thread* thread = current_;
  int32_t first = std::max(frame().top - argc, 1);
  argc = frame().top - first;
  MachineCall call(*this, first, argc);
  if (it == builtins_.end()) {
    scriptError(message("組み込み関数[%08X]は定義されていません", key));
  } else if (it->second.group == BuiltinEntry::Group::Waiting) {
    if (!it->second.waiting(call)) {
      heap.release(call.takeResult());
      if (current_ == thread) {
        stop_ = kWaiting;
        frame().position -= 8;
      }
      return;
    }
  } else {
    it->second.plain(call);
  }
  if (current_ != thread || thread->top() < first) {
    heap.release(call.takeResult());
    return;
  }
  // An unknown key still leaves an int 0 for a keeping call, so the expression stays balanced.
  Value result = call.hasResult() ? call.takeResult() : Value::ofInt(0);
  dropTo(first);
  if (keep) push(result);
  else heap.release(result);
}

}  // namespace sorven::vm
