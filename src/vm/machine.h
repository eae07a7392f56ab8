#pragma once
// The script machine: heap, variable tables, loaded objects, script threads, the interpreter and
// the built-in dispatcher. One object per runtime, so tests can make a fresh one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/script_errors.h"
#include "vm/builtin.h"
#include "vm/events.h"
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

// Where the text instructions go; the message layout fills these in. Until then pending text is
// consumed without drawing.
struct TextHooks {
  std::function<void(std::string_view sjis)> append;
  // Shows the pending text; false when the layout could not take all of it yet.
  std::function<bool()> show;
  std::function<void(std::string_view control)> control;
};

class Machine;

// A plain or waiting built-in call, reading its arguments in place on the current stack.
class MachineCall final : public BuiltinCall {
 public:
  MachineCall(Machine& machine, int32_t firstIndex, int count) : m_(machine), first_(firstIndex), count_(count) {}
  int argCount() const override { return count_; }
  ValueType argType(int index) const override;
  int32_t intArg(int index) const override;
  float floatArg(int index) const override;
  std::string stringArg(int index) const override;
  void returnInt(int32_t value) override { result(Value::ofInt(value)); }
  void returnFloat(float value) override { result(Value::ofFloat(value)); }
  void returnString(std::string_view sjisText) override;
  int32_t& waitDeadline() override;
  int32_t& waitFrame() override;

  // For the machine's own built-ins: the raw entry, and a result whose count the call takes over.
  const Value& arg(int index) const;
  void result(Value v);
  bool hasResult() const { return hasResult_; }
  Value takeResult() { hasResult_ = false; return result_; }
  Machine& machine() { return m_; }

 private:
  Machine& m_;
  int32_t first_;
  int count_;
  bool hasResult_ = false;
  Value result_;
};

class Machine final : public BuiltinRegistry {
 public:
  explicit Machine(ScriptErrors& errors);
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- built-in table
  void addPlain(std::string_view name, PlainBuiltin handler) override;
  void addWaiting(std::string_view name, WaitingBuiltin handler) override;
  void addSelfManaging(std::string_view name, SelfManagingBuiltin handler) override;
  void addMachinePlain(std::string_view name, std::function<void(MachineCall&)> handler);
  // Keys of every registered built-in, in ascending order (for tools that drive the table).
  std::vector<uint32_t> builtinKeys() const;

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

  // --- state other subsystems reach
  Heap heap;
  VariableTable persistent, globals;
  ObjectList objects;
  ReadMarks readMarks;
  TextHooks text;
  EventHandlers events;
  ThreadIds threadIds;
  std::string pendingText;
  int readMarkFlag = 0;
  std::string forcedReadName;
  bool insideQuotation = false;
  std::function<void(int line)> debuggerLine;  // the debugger link's breakpoint check
  std::function<bool()> skipModeOn = [] { return false; };
  // For fuzzing: when not negative, every slow-path instruction and every jump counts against it,
  // and a slice that exhausts it yields. Scripts themselves have no instruction budget.
  int64_t instructionBudget = -1;

  // The variable store: scope 3 is the current frame's slot. Returns null for a slot off the stack.
  Value* findVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot);
  Value* findOrCreateVariable(Scope scope, uint32_t id, uint16_t* slotHint, int16_t localSlot, ValueType type);
  // Persistent, then global, then the current thread's table.
  Value* findVariableByName(uint32_t id);

  static constexpr uint32_t kSwitchValueId = 0x11F91FD3;

 private:
  friend class MachineCall;
  friend class Interpreter;
  struct BuiltinEntry {
    enum class Group { Plain, Waiting, SelfManaging } group;
    std::function<void(MachineCall&)> plain;
    WaitingBuiltin waiting;
    SelfManagingBuiltin selfManaging;
  };
  void dispatch(uint32_t key, int argc, bool keep);
  void returnFromFrame();
  void ensureRoom();

  ScriptErrors& errors_;
  std::vector<std::unique_ptr<Thread>> threads_;  // newest first
  Thread* current_ = nullptr;
  int stop_ = kContinue;
  std::unordered_map<uint32_t, BuiltinEntry> builtins_;
};

}  // namespace sorven::vm
