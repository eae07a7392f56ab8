#pragma once
// Pointer gestures: while a script has switched them on, the window's button messages are
// followed here, and the pointer check, which scripts call once per pass, reports moves,
// presses, clicks, double clicks and drags of the left and right buttons to script functions.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/input_events.h"
#include "vm/builtin.h"

namespace sorven::vm {
class Machine;
}

namespace sorven::shell::input {

class InputState;

class PointerGestures {
 public:
  // `clock`: the script clock.
  PointerGestures(vm::Machine& machine, InputState& input, std::function<int32_t()> clock)
      : machine_(machine), input_(input), clock_(std::move(clock)) {}

  // While the hook count is above 0 the window's buttons come here.
  bool hooked() const { return hooks_ > 0; }
  void buttonDown(platform::MouseButton button, platform::PicturePoint at);
  void doubleClick(platform::MouseButton button, platform::PicturePoint at);
  void buttonUp(platform::MouseButton button);

  void begin(const vm::BuiltinCall& call);
  void end();
  // Functions for a button: press, click, double click, drag start, drag, drag end, drag cancel.
  void setButtonFunctions(int button, const vm::BuiltinCall& call);
  // One pass of the pointer check, with the built-in's arguments still on the stack.
  void check(int argCount, bool keep);
  // The reset of the machine: no functions, no hook.
  void reset();

 private:
  enum Function { Press, Click, DoubleClick, DragStart, Drag, DragEnd, DragCancel, kFunctions };
  enum Mode { SinglePress = 0, DoublePress = 1, Dragging = 2 };
  struct Button {
    bool held = false, released = false;
    platform::PicturePoint press;
    std::optional<int32_t> pressTime, pendingClick, doubleClick, dragEnd;
    int mode = SinglePress;
  };
  struct Block {
    platform::PicturePoint mouse;
    std::array<Button, 2> buttons;  // left, right
    bool cancelled = false;         // both buttons went down
  };
  class Pass;

  static int indexOf(platform::MouseButton button) { return button == platform::MouseButton::Left ? 0 : 1; }
  void bothButtonsTest();

  vm::Machine& machine_;
  InputState& input_;
  std::function<int32_t()> clock_;
  int hooks_ = 0;
  uint32_t moveFunction_ = 0, changeFunction_ = 0, wheelFunction_ = 0;
  std::array<std::array<uint32_t, kFunctions>, 2> buttonFunctions_{};
  Block now_, previous_;
};

void registerPointerBuiltins(vm::BuiltinRegistry& registry, PointerGestures& gestures);
vm::BuiltinSection pointerBuiltinSection();

}  // namespace sorven::shell::input
