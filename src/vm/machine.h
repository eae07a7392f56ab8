#pragma once
// The script machine: heap, variable tables, loaded objects, script threads, the interpreter and
// the built-in dispatcher. One object per runtime, so tests can make a fresh one.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/script_errors.h"
#include "vm/builtin.h"
#include "vm/events.h"
#include "vm/machine_links.h"
#include "vm/objects.h"
#include "vm/read_marks.h"
#include "vm/thread.h"
#include "vm/threads.h"
#include "vm/value.h"
#include "vm/variables.h"

namespace sorven::vm {

// Thrown to end the runtime (Cancel in a retryable box, system_end, fatal stack overflow). The
// shell catches it, runs the exit handler when asked, and ends the process with `code`.
struct RuntimeExit {
  int code = 0;
  bool runExitHandler = true;
};

enum StopCode : int { kContinue = 0, kWaiting = 1, kLoadSave = 2, kYield = 4, kScriptEnded = 5, kRestart = 6 };

class Machine final : public BuiltinRegistry {
 public:
  Machine(ScriptErrors& errors, MachineLinks links);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- built-in table
  void add(const BuiltinDeclaration& declaration, Handler handler) override;
  // One built-in of a test's own, taking any arguments.
  void addPlain(std::string_view name, PlainBuiltin handler);
  void addWaiting(std::string_view name, WaitingBuiltin handler);
  // Keys of every registered built-in, in ascending order (for tools that drive the table).
  std::vector<uint32_t> builtinKeys() const;
  // Runs the built-in `key` over the top `argc` stack entries (the built-in call instruction).
  void dispatch(uint32_t key, int argc, bool keep);

  // --- threads
  Thread& createThread(int32_t id);  // put at the head of the list
  void freeThread(Thread* thread);
  void freeAllThreads();
  Thread* findThread(int32_t id);
  Thread* mainThread() { return findThread(0); }
  const std::vector<std::unique_ptr<Thread>>& threads() const { return threads_; }
  void makeCurrent(Thread* thread) { current_ = thread; }
  Thread* current() { return current_; }
  Frame& frame() { return current_->frame(); }

  // The script machine's part of a reset: every thread freed, globals released, handlers that
  // are not system handlers removed, a fresh main thread (id 0) made current.
  void reset();

  // After the slices of a pass: threads asked to end unwind to their return targets, run their
  // end function or are freed; when the main thread is gone or ending, every thread is asked
  // to end.
  void handleEndingThreads();

  // --- running
  // Runs the current thread until the stop code is set, then frees it if it has ended for good
  // (the main thread's going sets the stop code "script ended").
  void runSlice();
  int stopCode() const { return stop_; }
  void setStopCode(int code) { stop_ = code; }

  // --- stack operations (on the current thread)
  void push(Value v);  // takes over the value's count
  void pushInt(int32_t v) { push(Value::ofInt(v)); }
  void pushFloat(float f) { push(Value::ofFloat(f)); }
  void pushString(std::string_view text);
  void pop();              // drops the top entry, releasing its object
  Value popValue();        // takes the top entry; the caller owns its count
  Value& topEntry();
  int32_t stackTop() { return frame().top; }
  // Releases the entries from `index` up and sets the top there.
  void dropTo(int32_t index);

  // --- frames and calls
  // Pushes a frame for a call from the current frame with `argc` arguments and their count already
  // on the stack (the int argc is pushed here); the new frame continues at `address`.
  void enterFunction(uint32_t address, int argc, bool discardResult);
  // Resolves a function hash: the current object first, then newest to oldest. Never returns 0:
  // a miss is reported (never silently) until the player cancels.
  uint32_t findFunction(uint32_t hash);

  // --- errors
  void scriptError(const std::string& sjisText) { errors_.report(sjisText); }
  ScriptErrors& errors() { return errors_; }
  // "OBJ(12).SUB(3) : " style location of the current thread's frames, or "" outside any object.
  std::string withLocation(const std::string& text);

  // --- state other subsystems reach; saves and loads take the main thread, the globals,
  // the persistent variables and the heap their values live in
  Heap& heap() { return heap_; }
  const Heap& heap() const { return heap_; }
  VariableTable& persistent() { return persistent_; }
  VariableTable& globals() { return globals_; }
  ObjectList& objects() { return objects_; }
  ReadMarks& readMarks() { return readMarks_; }
  EventHandlers& events() { return events_; }
  ThreadIds& threadIds() { return threadIds_; }

  // --- reading state of the main thread's lines, for the skip modes
  // 1 when the current line was read before (or its object carries the forced-read name).
  int readMarkFlag() const { return readMarkFlag_; }
  // Objects whose normalised name contains `name` count as read; "" for none.
  void setForcedReadName(std::string name) { forcedReadName_ = std::move(name); }

  // For fuzzing: when not negative, every slow-path instruction and every jump counts against
  // `budget`, and a slice that exhausts it yields. Scripts themselves have no instruction budget.
  void limitInstructions(int64_t budget) { instructionBudget_ = budget; }

  // The variable store: scope 3 is the current frame's slot. Returns null for a slot off the stack.
  Value* findVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot);
  Value* findOrCreateVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot, ValueType type);
  // Persistent, then global, then the current thread's table.
  Value* findVariableByName(uint32_t id);

  static constexpr uint32_t kSwitchValueId = 0x11F91FD3;

 private:
  friend class Interpreter;
  struct BuiltinEntry {
    std::string name;
    BuiltinGroup group;
    BuiltinSignature signature;
    Handler handler;
  };
  std::vector<BuiltinArgument> readArguments(const BuiltinEntry& entry, int32_t first, int count) const;
  BuiltinArgument readArgument(const Value& value, ParameterKind kind) const;
  Value resultValue(const BuiltinCall::Result& result);
  void discardResult(const BuiltinCall::Result& result);
  void settleUnderHandlers(int32_t depth, int32_t first, bool keep, const BuiltinCall::Result& result);
  void returnFromFrame();
  // Drops the current frame, which is not the thread's last and whose stack top is
  // `calleeTop`, leaving its result to the caller.
  void returnToCaller(int32_t calleeTop);
  void ensureRoom();
  // The print instruction: when the layout keeps text over and the same frame is current,
  // the instruction runs again.
  void showText();

  ScriptErrors& errors_;
  TextOutput& text_;
  DebuggerLink* const debugger_;
  Heap heap_;
  VariableTable persistent_, globals_;
  ObjectList objects_;
  ReadMarks readMarks_;
  EventHandlers events_;
  ThreadIds threadIds_;
  int readMarkFlag_ = 0;
  std::string forcedReadName_;
  int64_t instructionBudget_ = -1;
  std::vector<std::unique_ptr<Thread>> threads_;  // newest first
  Thread* current_ = nullptr;
  int stop_ = kContinue;
  std::unordered_map<uint32_t, BuiltinEntry> builtins_;
};

}  // namespace sorven::vm
