#pragma once
// Joysticks: the first two connected gamepads, in the order they were plugged in, each as two
// axes and four buttons. Devices come and go while the game runs (hot-plugging).

#include <array>
#include <memory>

namespace sorven::platform {

struct JoystickState {
  bool connected = false;
  std::array<int, 2> axes{32767, 32767};  // x, y: 0 … 65535, left or top to right or bottom
  std::array<bool, 4> buttons{};          // buttons 1 … 4
};

class Joysticks {
 public:
  virtual ~Joysticks() = default;
  // Takes devices plugged in or out since the last call and reads both pads.
  virtual std::array<JoystickState, 2> poll() = 0;
};

// SDL2's joysticks, or none when SDL's joystick support cannot start (it says why on standard
// error).
std::unique_ptr<Joysticks> makeSdlJoysticks();

}  // namespace sorven::platform
