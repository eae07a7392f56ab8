#pragma once
// The runtime's side of the script machine: the built-ins of threads, waits and the machine
// itself with the services they need, the clock, input and frame state the waits read, the
// debug log, global initialisation in system mode, the start event and the per-pass clicks.

#include <memory>
#include <string>
#include <vector>

#include "common/random.h"
#include "vm/debug_log.h"
#include "vm/machine_builtins.h"
#include "vm/thread_builtins.h"
#include "vm/wait_builtins.h"

namespace sorven::platform {
class Clipboard;
class Clock;
class InputDialogs;
class MessageBoxes;
}  // namespace sorven::platform
namespace sorven::storage {
class FileAccess;
}
namespace sorven::vm {
class ErrorReport;
class Machine;
class ObjectLoader;
}  // namespace sorven::vm

namespace sorven::shell {

class Registry;
class ScriptClock;

struct RuntimeMachineParts {
  vm::Machine* machine = nullptr;
  vm::ObjectLoader* loader = nullptr;
  vm::ErrorReport* report = nullptr;
  storage::FileAccess* files = nullptr;
  Registry* registry = nullptr;
  platform::MessageBoxes* boxes = nullptr;
  platform::Clock* clock = nullptr;
  ScriptClock* scriptClock = nullptr;
  ScriptRandom* random = nullptr;
  std::string title;
  bool headless = false;
  bool noUpdateOnWait0 = false;
  vm::RestartHooks restart;
};

class RuntimeMachine {
 public:
  explicit RuntimeMachine(RuntimeMachineParts parts);
  ~RuntimeMachine();
  RuntimeMachine(const RuntimeMachine&) = delete;
  RuntimeMachine& operator=(const RuntimeMachine&) = delete;

  // Registers the thread, event, object-call, wait, clock and machine built-ins.
  void registerBuiltins();

  // Global initialisation registers its handlers in system mode; afterwards they are all
  // system handlers that survive resets.
  void beginGlobalInit();
  void endGlobalInit();

  // The start event with its three values (console state, "", loaded flag), to the handlers.
  void sendStartEvent(int32_t consoleOn, int32_t loaded);

  // Once per pass: the click flags and skip-target jumps from this pass's input.
  void applyInput();

  // The frames of the current thread, innermost first.
  std::vector<vm::TraceFrame> callTrace() const;

  vm::PlayInput& input() { return input_; }
  vm::FrameState& frames() { return frames_; }
  vm::DebugLog& debugLog() { return *debugLog_; }

 private:
  class Time;
  vm::MachineServices machineServices();

  RuntimeMachineParts p_;
  vm::PlayInput input_;
  vm::FrameState frames_;
  std::unique_ptr<Time> time_;
  std::unique_ptr<vm::DebugLog> debugLog_;
  std::unique_ptr<platform::Clipboard> clipboard_;
  std::unique_ptr<platform::InputDialogs> dialogs_;
  std::unique_ptr<vm::MachineBuiltins> builtins_;
};

}  // namespace sorven::shell
