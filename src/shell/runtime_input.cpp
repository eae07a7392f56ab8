/*
 * Gathers key, mouse, gamepad and scripted events into one input state and passes the result to
 * the script threads. Window events enter through the sink, and scripted key and mouse events take
 * the same path, so both reach the gestures and the development keys alike. Gamepads are polled
 * and only their changes are passed on. In each pass pollInput has to run before applyInput, since
 * the snapshot taken there is what the clicks and skip mode are worked out from.
 */
#include "shell/runtime_input.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "common/sjis.h"
#include "platform/clock.h"
#include "shell/config_keys.h"
#include "shell/config_registry.h"
#include "shell/input/cursor_file.h"
#include "shell/script_clock.h"
#include "storage/file_access.h"
#include "vm/desktop/error_report.h"
#include "shell/input/input_builtins.h"
#include "vm/threads.h"

namespace sorven::shell {
namespace {

constexpr const char* kCursorFile = "movie\\cursor.cur";

}  // namespace

// The gestures read the script clock through a captured reference, so that clock must outlive this
// object.
RuntimeInput::RuntimeInput(const RuntimeServices& services, input::InputState& state, RuntimeMachine& machine,
                           RuntimeWindow& window, std::vector<input::ScriptedEvent> scripted)
    : services_(services),
      state_(state),
      machine_(machine),
      window_(window),
      areas_(machine.vm(), state),
      gestures_(machine.vm(), state, [&clock = services.scriptClock] { return clock.now(); }),
      sink_(state, gestures_, machine),
      gamepads_(state),
      scripted_(std::move(scripted)) {
  window_.deliverInputTo(&sink_);
  // Headless runs are driven by --input files alone, whatever is plugged in.
  if (!services.headless) joysticks_ = platform::makeSdlJoysticks();
  // The result is ignored on purpose: without a usable default file the cursor stays as it is and
  // start-up goes on.
  useCursorFile(kCursorFile);
}

// The development keys (C, F11) act besides what the scripts and the menus see.
void RuntimeInput::Sink::keyDown(int virtualKey) {
  // The state is updated first, so the development key and the hook run with the key already
  // recorded.
  state_.keyDown(virtualKey);
  machine_.developmentKey(virtualKey);
  if (keyHook_) keyHook_(virtualKey, true);
}

void RuntimeInput::Sink::keyUp(int virtualKey) {
  state_.keyUp(virtualKey);
  if (keyHook_) keyHook_(virtualKey, false);
}

void RuntimeInput::Sink::mouseButton(platform::MouseButton button, bool down, platform::PicturePoint at) {
  state_.mouseButton(button, down, at);
  // The state has the button by now, so clicks work whether or not a script follows the gestures.
  if (!gestures_.hooked()) return;
  if (down) gestures_.buttonDown(button, at);
  else gestures_.buttonUp(button);
}

void RuntimeInput::Sink::mouseDoubleClick(platform::MouseButton button, platform::PicturePoint at) {
  state_.mouseDoubleClick(button, at);
  if (gestures_.hooked()) gestures_.doubleClick(button, at);
}

// A cursor file that cannot be used leaves the cursor as it was and says why.
bool RuntimeInput::useCursorFile(const std::string& resource) {
  // A missing file fails silently, while a file that is present but unreadable also prints its
  // reason. Callers get false for both.
  std::optional<std::vector<uint8_t>> bytes = services_.files.readResource(resource);
  if (!bytes) return false;
  std::variant<platform::CursorImage, std::string> cursor = input::readCursorFile(*bytes);
  if (const std::string* why = std::get_if<std::string>(&cursor)) {
    std::fprintf(stderr, "sorven: %s is not a usable cursor: %s\n", sjis::toUtf8(resource).c_str(), why->c_str());
    return false;
  }
  window_.setCursor(&std::get<platform::CursorImage>(cursor));
  return true;
}

// Without the default cursor file the command ends here with no report, even when the named file
// exists. Past that check, a missing or unusable file is reported to the script's author.
void RuntimeInput::changeCursor(const std::string& name) {
  if (!services_.files.resourceExists(kCursorFile)) return;
  if (!useCursorFile("movie\\" + name))
    services_.report.report("change_cursor : movie\\" + name + " is not a usable cursor file");
}

// The links capture this object, so the registered built-ins may run only while it lives.
void RuntimeInput::registerBuiltins(vm::BuiltinRegistry& registry) {
  input::InputBuiltinLinks links;
  links.registry = &services_.registry;
  links.setForcedReadName = [this](std::string name) { machine_.vm().setForcedReadName(std::move(name)); };
  links.currentLineRead = [this] { return machine_.vm().readMarkFlag() != 0; };
  links.selectJoystickLayout = [this](int layout) { gamepads_.selectLayout(layout); };
  links.changeCursor = [this](const std::string& name) { changeCursor(name); };
  links.showCursor = [this](bool show) { return window_.showCursor(show); };
  input::registerInputBuiltins(registry, state_, std::move(links));
  input::registerAreaBuiltins(registry, areas_);
  input::registerPointerBuiltins(registry, gestures_);
}

// The position in the scripted events and the last pad states are kept, so a reset neither replays
// old events nor sends a pad value that has not changed since.
void RuntimeInput::reset(const ResetRequest&) {
  state_.clear();
  state_.modes().clear();
  gestures_.reset();
  window_.showCursor(true);
}

void RuntimeInput::pollJoysticks() {
  int64_t now = services_.clock.nowMs();
  // After a poll at 100 ms, a pass at 109 is skipped and one at 110 polls again. The empty
  // optional lets the first poll through at any time.
  if (!joysticks_ || (lastJoystickPoll_ && now - *lastJoystickPoll_ < 10)) return;
  if (services_.registry.getInt(reg::JoyUse.name, reg::JoyUse.defaultValue) == 0) {
    // Switched off: what the pads held is let go.
    for (int pad = 0; pad < 2; ++pad)
      if (std::exchange(joystickStates_[pad].connected, false)) gamepads_.disconnect(pad);
    return;
  }
  lastJoystickPoll_ = now;
  std::array<platform::JoystickState, 2> states = joysticks_->poll();
  for (int pad = 0; pad < 2; ++pad) {
    const platform::JoystickState& state = states[pad];
    platform::JoystickState& before = joystickStates_[pad];
    if (!state.connected) {
      if (before.connected) gamepads_.disconnect(pad);
    } else {
      for (int axis = 0; axis < 2; ++axis)
        if (!before.connected || state.axes[axis] != before.axes[axis]) gamepads_.setAxis(pad, axis, state.axes[axis]);
      for (int button = 0; button < 4; ++button)
        if (!before.connected || state.buttons[button] != before.buttons[button])
          gamepads_.setButton(pad, button + 1, state.buttons[button]);
    }
    // Stored last, since the comparisons above need the previous state.
    before = state;
  }
}

void RuntimeInput::pollInput() {
  pollJoysticks();
  // With events at 5, 12 and 30 ms and the clock at 20, this pass delivers the first two. The loop
  // stops at the first later event, so the list has to be in time order.
  int64_t now = services_.clock.nowMs();
  while (nextScripted_ < scripted_.size() && scripted_[nextScripted_].atMs <= now) deliver(scripted_[nextScripted_++]);
}

void RuntimeInput::deliver(const input::ScriptedEvent& e) {
  using Kind = input::ScriptedEvent::Kind;
  // Indexed by the event's first number, which must be 0 to 2: 1 gives the right button.
  constexpr platform::MouseButton kButtons[] = {platform::MouseButton::Left, platform::MouseButton::Right,
                                                platform::MouseButton::Middle};
  switch (e.kind) {
    case Kind::KeyDown: sink_.keyDown(e.a); break;
    case Kind::KeyUp: sink_.keyUp(e.a); break;
    case Kind::MouseMove: sink_.mouseMove({e.a, e.b}); break;
    case Kind::MouseDown: sink_.mouseButton(kButtons[e.a], true, {e.b, e.c}); break;
    case Kind::MouseUp: sink_.mouseButton(kButtons[e.a], false, {e.b, e.c}); break;
    case Kind::MouseDouble: sink_.mouseDoubleClick(kButtons[e.a], {e.b, e.c}); break;
    // A wheel event carries only its steps, so the current mouse position is filled in.
    case Kind::Wheel: sink_.wheel(e.a, state_.liveMouse()); break;
    case Kind::PadButton: gamepads_.setButton(e.a, e.b, e.c != 0); break;
    case Kind::PadAxis: gamepads_.setAxis(e.a, e.b, e.c); break;
    case Kind::Close: window_.requestClose(); break;
    case Kind::Menu:
      // A menu event needs the hook from onMenuCommand to be set before it falls due.
      if (!menuCommand_) throw std::logic_error("menu commands need the menus");
      menuCommand_(e.a);
      break;
  }
}

// The snapshot, then the triggers of decide, cancel and middle: each sets its click flag in
// every thread, and they and skip mode move waiting frames to their skip targets.
void RuntimeInput::applyInput() {
  state_.takeSnapshot();
  vm::ClickInput clicks;
  clicks.decide = state_.trigger(input::kDecide);
  clicks.cancel = state_.trigger(input::kCancel);
  clicks.middle = state_.trigger(input::kMiddle);
  // Kept in a member so that skipping() gives the same answer until the next input step.
  skipping_ = state_.isSkipping(machine_.vm().readMarkFlag() != 0);
  clicks.skipMode = skipping_;
  vm::applyClickInput(machine_.vm(), clicks);
}

}  // namespace sorven::shell
