#pragma once
// The script machine as the runtime owns it: the machine with its object loader (and the
// compiler in development mode), the built-ins of threads, waits, variables and the machine
// itself with the services they need, the input and frame state the waits read, the debug
// log, global initialisation in system mode and the start event.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/file_access_source.h"
#include "shell/input/input_state.h"
#include "shell/runtime_services.h"
#include "shell/subsystem.h"
#include "vm/debug_log.h"
#include "vm/desktop/machine_builtins.h"
#include "vm/desktop/source_editor.h"
#include "vm/loader.h"
#include "vm/machine.h"
#include "vm/thread_builtins.h"
#include "vm/traced_text.h"
#include "vm/wait_builtins.h"

namespace sorven::platform {
class Clipboard;
class InputDialogs;
}  // namespace sorven::platform

namespace sorven::shell {

struct MachineSetup {
  std::unique_ptr<vm::ScriptCompiler> compiler;  // development mode recompiles changed sources
  std::vector<std::string> installedCompilers;    // tried when a source's folder holds none
  vm::RestartHooks restart;
  vm::DebuggerLink* debugger = nullptr;  // lines run with a break check while one is connected
  // Headless runs take no editor from $VISUAL or $EDITOR: only a configured one opens.
  bool editorFromEnvironment = true;
  // Development mode shows the script position of each message in the window title.
  std::function<void(const std::string& sjisTitle)> showTitle;
};

class RuntimeMachine final : public Subsystem {
 public:
  // `input` is what the waits read and outlives the machine.
  RuntimeMachine(const RuntimeServices& services, MachineSetup setup, input::InputState& input);
  ~RuntimeMachine() override;
  RuntimeMachine(const RuntimeMachine&) = delete;
  RuntimeMachine& operator=(const RuntimeMachine&) = delete;

  vm::Machine& vm() { return machine_; }
  vm::ObjectLoader& loader() { return loader_; }

  // Global initialisation registers its handlers in system mode; afterGlobalInit makes them
  // all system handlers that survive resets.
  void beginGlobalInit() { machine_.events().setSystemMode(true); }

  // The start event with its three values (console state, "", loaded flag), to the handlers.
  void sendStartEvent(int32_t consoleOn, int32_t loaded);

  // The frames of the current thread, innermost first.
  std::vector<vm::TraceFrame> callTrace();

  vm::FrameState& frames() { return frames_; }
  vm::DebugLog& debugLog() { return *debugLog_; }

  // The editor jump (development mode): the source line of the current frame, or of the
  // innermost frame whose object has text lines when the current one has none.
  bool openCurrentSourceLine();
  // F11: the position the title shows, else the current one.
  bool openShownSourceLine();
  vm::SourceEditor& sourceEditor() { return *sourceEditor_; }
  // The letter key C: the script trace and two line ends to the clipboard.
  void copyScriptTrace();
  // The development keys (C and F11), in development mode; false for every other key.
  bool developmentKey(int virtualKey);
  platform::Clipboard& clipboard() { return *clipboard_; }

  // Thread, event, object-call, wait, clock, variable and machine built-ins.
  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  void afterGlobalInit() override;
  // The read marks on the first reset, then the script clock and the machine.
  void reset(const ResetRequest& request) override;
  // The read marks go back to their file unless saving is disabled.
  void shutdown(bool normal) override;

 private:
  class Time;
  vm::MachineServices machineServices();
  std::unique_ptr<vm::SourceEditor> makeSourceEditor(bool fromEnvironment);
  struct Position {
    const vm::ScriptObject* object;
    int32_t line;
  };
  // The innermost frame of the current thread that has a code position, with its line.
  std::optional<Position> currentPosition();
  std::string positionLine();  // "NAME.svs(LINE)\n", for the trace
  void showPosition();         // a message was printed

  RuntimeServices services_;
  bool noUpdateOnWait0_;
  bool readMarksKept_;
  vm::RestartHooks restart_;
  vm::TextWithoutLayout text_;  // until the message layout is assembled
  vm::TracedText tracedText_;   // what the text instructions reach in development mode
  std::function<void(const std::string&)> showTitle_;
  std::string shownObject_;
  int32_t shownLine_ = 0;
  vm::Machine machine_;
  FileAccessSource source_;
  vm::ObjectLoader loader_;
  std::unique_ptr<vm::ScriptCompiler> compiler_;
  input::InputState& input_;
  vm::FrameState frames_;
  std::unique_ptr<Time> time_;
  std::unique_ptr<vm::DebugLog> debugLog_;
  std::unique_ptr<platform::Clipboard> clipboard_;
  std::unique_ptr<platform::InputDialogs> dialogs_;
  std::unique_ptr<vm::MachineBuiltins> builtins_;
  std::unique_ptr<vm::SourceEditor> sourceEditor_;
};

}  // namespace sorven::shell
