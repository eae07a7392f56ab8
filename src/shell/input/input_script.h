#pragma once
// `--input FILE`: a player's input as timed events on the virtual clock, read before the game
// starts (docs/input.md has the format).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sorven::shell::input {

struct ScriptedEvent {
  enum class Kind { KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, MouseDouble, Wheel, PadButton, PadAxis, Close, Menu };
  int64_t atMs = 0;  // virtual-clock time at which the event arrives
  Kind kind = Kind::Close;
  // KeyDown/KeyUp: a = virtual-key code. MouseMove: a, b = position. MouseDown/MouseUp/
  // MouseDouble: a = button (0 left, 1 right, 2 middle), b, c = position. Menu: a = command. Wheel: a = steps.
  // PadButton: a = pad (0, 1), b = button (1 … 4), c = 1 down, 0 up. PadAxis: a = pad,
  // b = axis (0 x, 1 y), c = position 0 … 65535.
  int a = 0, b = 0, c = 0;
};

struct InputScript {
  std::vector<ScriptedEvent> events;  // in time order
  std::string error;                  // "FILE:LINE: why" when the file cannot be used
};

InputScript readInputScript(const std::filesystem::path& file);
InputScript parseInputScript(const std::string& text, const std::string& fileName);

}  // namespace sorven::shell::input
