#pragma once
// Gamepads as keys: two pads of four buttons and two axes, turned into key presses by layout.
// Buttons 1 and 3 are button A, 2 and 4 button B; an axis beyond a third of its travel from the
// centre is a direction. One player: both pads combined drive Escape, Return and the arrows;
// two players: the second pad drives Right, Left and the keypad 8, 2, 4, 6, the first Z, X, I, M,
// J, L.

#include <array>

#include "platform/input_events.h"

namespace sorven::shell::input {

class Gamepads {
 public:
  static constexpr int kPads = 2, kButtons = 4;
  static constexpr int kCentre = 32767;

  explicit Gamepads(platform::InputSink& keys) : keys_(keys) {}

  // `button` 1 … 4; `position` 0 … 65535 (x: left to right, y: top to bottom).
  void setButton(int pad, int button, bool down);
  void setAxis(int pad, int axis, int position);
  void disconnect(int pad);
  // 0 and 1: one player; 2: two players. Every key held by the old layout is released first.
  void selectLayout(int layout);

 private:
  enum Control { A, B, Up, Down, Left, Right, kControls };
  using Controls = std::array<bool, kControls>;
  struct Pad {
    std::array<bool, kButtons> buttons{};
    std::array<int, 2> axes{kCentre, kCentre};
    Controls controls() const;
  };
  void update();
  void releaseAll();

  platform::InputSink& keys_;
  std::array<Pad, kPads> pads_{};
  bool twoPlayers_ = false;
  std::array<Controls, kPads> sent_{};  // per key group, what was last reported down
};

}  // namespace sorven::shell::input
