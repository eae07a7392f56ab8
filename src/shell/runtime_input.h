#pragma once
// Input as the runtime owns it: the input state fed by the window, by `--input` files and by
// the gamepads; the input built-ins; and the frame loop's input step, which takes the
// snapshot and turns this pass's clicks and skip mode into click flags and skip-target jumps.

#include <cstddef>
#include <string>
#include <vector>

#include "shell/input/gamepads.h"
#include "shell/input/input_script.h"
#include "shell/input/input_state.h"
#include "shell/runtime_machine.h"
#include "shell/runtime_services.h"
#include "shell/runtime_window.h"
#include "shell/subsystem.h"

namespace sorven::shell {

class RuntimeInput final : public Subsystem {
 public:
  // `state` is shared with the machine's waits and outlives the adapter.
  RuntimeInput(const RuntimeServices& services, input::InputState& state, RuntimeMachine& machine,
               RuntimeWindow& window, std::vector<input::ScriptedEvent> scripted);

  input::InputState& state() { return state_; }
  input::Gamepads& gamepads() { return gamepads_; }
  // Is skipping, as this pass's input step found it.
  bool skipping() const { return skipping_; }

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // No key down or pressed, play modes off, the cursor shown.
  void reset(const ResetRequest& request) override;
  // The scripted events that are due by the clock.
  void pollInput() override;
  void applyInput() override;
  void shutdown(bool) override {}

 private:
  void deliver(const input::ScriptedEvent& event);
  // The game's cursor `movie\` + name, when the game has movie\cursor.cur at all.
  void changeCursor(const std::string& name);
  bool useCursorFile(const std::string& resource);

  RuntimeServices services_;
  input::InputState& state_;
  RuntimeMachine& machine_;
  RuntimeWindow& window_;
  input::Gamepads gamepads_;
  std::vector<input::ScriptedEvent> scripted_;
  size_t nextScripted_ = 0;
  bool skipping_ = false;
};

}  // namespace sorven::shell
