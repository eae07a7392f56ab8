#pragma once
// The runtime's subsystems, built in one order and walked in it. The runtime, the fuzz harness
// and the tests all assemble a run here, so that each sees the same wiring.
//
// Order (each may use those before it, by the references its constructor takes):
//   1. window    the main window; what it paints comes later from graphics
//   2. graphics  pages, pictures and drawing; paints into the window, resizes it
//   3. storage   the set built-ins; a set change empties the picture cache
//   4. debugger  the debugger link, when one is connected; the machine's lines reach it
//   5. machine   the script machine, its loader and the built-ins of threads, waits, variables
//                and the machine itself; its waits read the input state
//   6. input     window, --input and gamepad input into the input state, the input, area and
//                pointer built-ins, and the frame loop's input step (snapshot, click flags,
//                skip targets)
//   7. persist   snapshots, the save and system files, the load path; the objects a save names
//                come from the machine's loader
//   8. text      fonts, the glyph cache, the text built-ins and the message console the
//                machine's text instructions lay their text out in; draws into graphics' pages,
//                fires the console's events through the machine and reads the play modes
//   9. sound     streams, device and channels; reads the input state's skip mode and jump
//                skip, plays the console's voice records and sends the voice built-in's through it
//  10. movie     window movies over the screen, texture movies into pages, the movie built-ins
//  11. settings  the settings dialogs over the player settings, and the built-ins that read them
//  12. menus     the menu bar, commands, function keys, menu requests and the exit question
// Every step walks this order, except shutdown, which walks it backwards: the machine writes
// its read marks before the pages go, and the window is hidden last.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "shell/runtime_debugger.h"
#include "shell/input/input_script.h"
#include "shell/input/input_state.h"
#include "shell/runtime_graphics.h"
#include "shell/runtime_input.h"
#include "shell/runtime_movie.h"
#include "shell/runtime_machine.h"
#include "shell/runtime_persist.h"
#include "shell/runtime_menus.h"
#include "shell/runtime_services.h"
#include "shell/runtime_settings_dialogs.h"
#include "shell/runtime_sound.h"
#include "shell/runtime_storage.h"
#include "shell/runtime_text.h"
#include "shell/runtime_window.h"
#include "shell/subsystem.h"

namespace sorven::shell {

// The choices a run makes that the settings file does not.
struct SubsystemSetup {
  WindowMaker makeWindow;
  std::optional<platform::WindowPosition> windowPosition;  // the stored one, when a screen shows it
  bool repaintWindow = true;  // headless runs show nothing and skip the repaints
  uint64_t pictureCacheCapacity = 0;
  std::filesystem::path dumpScreen;  // --dump-screen
  std::vector<std::pair<int64_t, std::filesystem::path>> dumpScreenAt;  // --dump-screen-at
  MachineSetup machine;
  std::unique_ptr<platform::DebugSocket> debugger;  // the runtime's end of the link, if any
  std::vector<input::ScriptedEvent> scriptedInput;  // --input
  SoundRunSetup sound;
};

class Subsystems {
 public:
  // `services` and `end` must outlive the assembly.
  Subsystems(const RuntimeServices& services, SubsystemSetup setup, RunEnd& end);
  ~Subsystems();
  Subsystems(const Subsystems&) = delete;
  Subsystems& operator=(const Subsystems&) = delete;

  RuntimeWindow& window() { return *window_; }
  RuntimeGraphics& graphics() { return *graphics_; }
  RuntimeMachine& machine() { return *machine_; }
  RuntimeDebugger* debugger() { return debugger_; }  // null without a debugger
  RuntimeSettingsDialogs& settingsDialogs() { return *settingsDialogs_; }
  RuntimeInput& input() { return *input_; }
  RuntimePersist& persist() { return *persist_; }
  RuntimeText& text() { return *text_; }
  RuntimeSound& sound() { return *sound_; }
  RuntimeMovie& movie() { return *movie_; }
  RuntimeMenus& menus() { return *menus_; }

  // Every subsystem's built-ins into the machine (`system_end` ends the run through `end`).
  void registerBuiltins();
  void afterGlobalInit();
  void reset(const ResetRequest& request);

  // The phases of a frame loop pass (see Subsystem). The script machine's own two come first.
  int runThreadSlices();
  void finishEndingThreads();
  void composeFrame();
  void presentFrame();
  void pollInput();
  void applyInput();
  void serviceMedia();

  // The main loop's load point, after the reset: the requested save into the machine, and each
  // subsystem's part of it to that subsystem. The console state it holds, or nothing when it
  // could not be loaded (the game goes back to its title).
  std::optional<int32_t> loadRequestedSave();

  // Runs once; a later call does nothing.
  void shutdown(bool normal);

 private:
  // Builds the next subsystem and puts it at the end of the order.
  template <class Adapter, class... Args>
  Adapter& add(Args&&... args) {
    auto made = std::make_unique<Adapter>(std::forward<Args>(args)...);
    Adapter& adapter = *made;
    order_.push_back(std::move(made));
    return adapter;
  }
  template <class Step>
  void walk(Step step) {
    for (const auto& subsystem : order_) step(*subsystem);
  }

  // Shared by the machine's waits and the input adapter, so it outlives both.
  std::unique_ptr<input::InputState> inputState_;
  std::vector<std::unique_ptr<Subsystem>> order_;
  // The ones the runtime and other subsystems reach by type.
  RuntimeWindow* window_ = nullptr;
  RuntimeGraphics* graphics_ = nullptr;
  RuntimeMachine* machine_ = nullptr;
  RuntimeDebugger* debugger_ = nullptr;
  RuntimeSettingsDialogs* settingsDialogs_ = nullptr;
  RuntimeInput* input_ = nullptr;
  RuntimePersist* persist_ = nullptr;
  RuntimeText* text_ = nullptr;
  RuntimeSound* sound_ = nullptr;
  RuntimeMovie* movie_ = nullptr;
  RuntimeMenus* menus_ = nullptr;
  bool shutDown_ = false;
};

}  // namespace sorven::shell
