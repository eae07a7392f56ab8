#pragma once
// Input as the runtime owns it: the input state fed by the window, by `--input` files and by
// the gamepads; the input, mouse area and pointer gesture built-ins; and the frame loop's
// input step, which takes the snapshot and turns this pass's clicks and skip mode into click
// flags and skip-target jumps.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "platform/joysticks.h"
#include "shell/input/gamepads.h"
#include "shell/input/input_script.h"
#include "shell/input/input_state.h"
#include "shell/input/mouse_areas.h"
#include "shell/input/pointer_gestures.h"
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
  // The window outlives the adapter: it must not reach the sink any more.
  ~RuntimeInput() override { window_.deliverInputTo(nullptr); }

  input::InputState& state() { return state_; }
  input::Gamepads& gamepads() { return gamepads_; }
  // Is skipping, as this pass's input step found it.
  bool skipping() const { return skipping_; }

  // Every key as it arrives (the menus' function keys); menu commands of an --input file.
  void onKey(std::function<void(int virtualKey, bool down)> hook) { sink_.onKey(std::move(hook)); }
  void onMenuCommand(std::function<void(int command)> hook) { menuCommand_ = std::move(hook); }

  void registerBuiltins(vm::BuiltinRegistry& registry) override;
  // No key down or pressed, play modes off, the cursor shown.
  void reset(const ResetRequest& request) override;
  // The scripted events that are due by the clock.
  void pollInput() override;
  void applyInput() override;
  void shutdown(bool) override {}

 private:
  // The window's and the --input file's events: into the input state, and the buttons also to
  // the pointer gestures while a script follows them.
  class Sink final : public platform::InputSink {
   public:
    Sink(input::InputState& state, input::PointerGestures& gestures, RuntimeMachine& machine)
        : state_(state), gestures_(gestures), machine_(machine) {}
    void onKey(std::function<void(int, bool)> hook) { keyHook_ = std::move(hook); }
    void keyDown(int virtualKey) override;
    void keyUp(int virtualKey) override;
    void mouseMove(platform::PicturePoint at) override { state_.mouseMove(at); }
    void mouseButton(platform::MouseButton button, bool down, platform::PicturePoint at) override;
    void mouseDoubleClick(platform::MouseButton button, platform::PicturePoint at) override;
    void wheel(int steps, platform::PicturePoint at) override { state_.wheel(steps, at); }
    void focusLost() override { state_.focusLost(); }

   private:
    input::InputState& state_;
    input::PointerGestures& gestures_;
    std::function<void(int, bool)> keyHook_;
    RuntimeMachine& machine_;
  };

  void deliver(const input::ScriptedEvent& event);
  // The joysticks, at most every 10 ms while the player has them on (JoyUse).
  void pollJoysticks();
  // The game's cursor `movie\` + name, when the game has movie\cursor.cur at all.
  void changeCursor(const std::string& name);
  bool useCursorFile(const std::string& resource);

  RuntimeServices services_;
  input::InputState& state_;
  RuntimeMachine& machine_;
  RuntimeWindow& window_;
  input::MouseAreas areas_;
  input::PointerGestures gestures_;
  Sink sink_;
  input::Gamepads gamepads_;
  std::unique_ptr<platform::Joysticks> joysticks_;  // none in headless runs
  std::array<platform::JoystickState, 2> joystickStates_{};
  std::optional<int64_t> lastJoystickPoll_;
  std::vector<input::ScriptedEvent> scripted_;
  std::function<void(int)> menuCommand_;
  size_t nextScripted_ = 0;
  bool skipping_ = false;
};

}  // namespace sorven::shell
