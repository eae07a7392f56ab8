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
#include "vm/desktop/dropped_sources.h"
#include "vm/desktop/source_editor.h"
#include "vm/loader.h"
#include "vm/machine.h"
#include "vm/thread_builtins.h"
#include "vm/wait_builtins.h"

namespace sorven::platform {
class AboutDialogs;
class Clipboard;
class InputDialogs;
}  // namespace sorven::platform

namespace sorven::shell {

struct MachineSetup {
  std::unique_ptr<vm::ScriptCompiler> compiler;  // development mode recompiles changed sources
  std::vector<std::string> installedCompilers;    // tried when a source's folder holds none
  vm::RestartHooks restart;
  vm::DebuggerLink* debugger = nullptr;  // lines run with a break check while one is connected
  // Runs with a window take the editor from $VISUAL or $EDITOR when none is configured;
  // headless runs and tests open only a configured one.
  bool editorFromEnvironment = false;
  // Development mode: drag_accept_files lets the window take dropped sources.
  std::function<void(bool accept)> acceptDrops;
  // The debug bar, where the variable watch goes; none without one.
  std::function<void(const std::string& sjisText)> showWatch;
  // The about dialog shows the current script position in the title.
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
  // The message layout the text instructions hand their text to; until it is connected they
  // throw, so that a run without one cannot lose text unnoticed.
  void connectText(vm::TextOutput& layout) { text_.target = &layout; }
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
  // The message console shows a script position in the title; F11 opens it.
  void noteShownPosition(std::string objectName, int32_t line) {
    shownObject_ = std::move(objectName);
    shownLine_ = line;
  }
  // F11: the position the title shows, else the current one.
  bool openShownSourceLine();
  vm::SourceEditor& sourceEditor() { return *sourceEditor_; }
  // Where the script trace is kept (the message console).
  void readScriptTraceFrom(std::function<std::string()> trace) { scriptTrace_ = std::move(trace); }
  // The letter key C: the script trace and two line ends to the clipboard.
  void copyScriptTrace();
  // The development keys (C and F11), in development mode; false for every other key.
  bool developmentKey(int virtualKey);
  platform::Clipboard& clipboard() { return *clipboard_; }
  // Sources dropped on the window, compiled; a compiled one in drop mode 2 restarts the game.
  vm::DroppedSources& droppedSources() { return *drops_; }

  // Thread, event, object-call, wait, clock, variable and machine built-ins.
  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  void afterGlobalInit() override;
  // The read marks on the first reset, then the script clock and the machine.
  void reset(const ResetRequest& request) override;
  // The debug about dialog (development mode): the development switches, applied and written to
  // the registry on OK. False in distribution mode, where the plain about dialog is the menus'.
  bool showDebugAbout();
  // The dialogs it shows: Qt's, or the headless ones, unless a test gives its own.
  void useAboutDialogs(std::unique_ptr<platform::AboutDialogs> dialogs);
  // The variable watch, at most every 10 ms, when the watch list names any.
  void composeFrame() override;
  // The watch list (the WatchList setting): variable names separated by blanks.
  void setWatchList(std::string sjisNames) { watchList_ = std::move(sjisNames); }
  // The compiler of a dropped source, once it has ended.
  void serviceMedia() override { drops_->service(); }
  // The read marks go back to their file unless saving is disabled.
  void shutdown(bool normal) override;

 private:
  class Time;
  struct TextRelay final : vm::TextOutput {
    void append(std::string_view sjis) override { layout().append(sjis); }
    bool show() override { return layout().show(); }
    void control(std::string_view control) override { layout().control(control); }
    bool insideQuotation() const override { return layout().insideQuotation(); }
    vm::TextOutput& layout() const;
    vm::TextOutput* target = nullptr;
  };
  vm::MachineServices machineServices();
  std::unique_ptr<vm::SourceEditor> makeSourceEditor(bool fromEnvironment);
  std::unique_ptr<vm::DroppedSources> makeDroppedSources(std::function<void(bool)> acceptDrops,
                                                         std::vector<std::string> installedCompilers);

  RuntimeServices services_;
  bool noUpdateOnWait0_;
  bool readMarksKept_;
  vm::RestartHooks restart_;
  TextRelay text_;
  std::function<std::string()> scriptTrace_;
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
  std::unique_ptr<vm::DroppedSources> drops_;
  std::function<void(const std::string&)> showWatch_, showTitle_;
  std::unique_ptr<platform::AboutDialogs> aboutDialogs_;
  bool editorFromEnvironment_ = false;
  std::string watchList_, watchShown_;
  uint32_t watchBuiltAt_ = 0;
};

}  // namespace sorven::shell
