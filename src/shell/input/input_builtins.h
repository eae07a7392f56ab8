#pragma once
// The built-ins of input and play modes: the mode switches, Is skipping and the skip lock, the
// click guard, input on and off, the key and mouse state, Caps Lock, the joystick settings and
// the cursor.

#include <functional>
#include <string>

#include "vm/builtin.h"

namespace sorven::shell {
class Registry;
}

namespace sorven::shell::input {

class InputState;

// What the input built-ins reach beyond the input state.
struct InputBuiltinLinks {
  Registry* registry = nullptr;                          // FastModeFlg_AR, JoyUse
  std::function<void(std::string)> setForcedReadName;    // the machine's
  std::function<bool()> currentLineRead;                 // the main thread's read-mark flag
  std::function<void(int)> selectJoystickLayout;         // the gamepad's
  std::function<void(const std::string&)> changeCursor;  // loads movie\ + name
  std::function<bool(bool)> showCursor;                  // returns whether it was visible
};

void registerInputBuiltins(vm::BuiltinRegistry& registry, InputState& input, InputBuiltinLinks links);
vm::BuiltinSection inputBuiltinSection();

}  // namespace sorven::shell::input
