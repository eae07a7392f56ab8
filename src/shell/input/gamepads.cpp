/*
 * Keeps the raw state of both pads and, after each change, works out which controls are on and
 * sends the difference from `sent_` as key events. An axis that moves without crossing a threshold
 * therefore sends nothing. The key tables are indexed by Control, so their order must match that
 * enum.
 */
#include "shell/input/gamepads.h"

#include "shell/input/input_codes.h"

namespace sorven::shell::input {
namespace {

// Both lie 21845 from the centre 32767, a third of 65535. A position exactly on a threshold is
// still neutral.
constexpr int kLow = 10922, kHigh = 54612;

// The keys of a key group, in the order A, B, up, down, left, right.
constexpr std::array<int, 6> kOnePlayerKeys{vk::Escape, vk::Return, vk::Up, vk::Down, vk::Left, vk::Right};
constexpr std::array<std::array<int, 6>, 2> kTwoPlayerKeys{{{'Z', 'X', 'I', 'M', 'J', 'L'},
                                                            {vk::Right, vk::Left, vk::Numpad8, vk::Numpad2,
                                                             vk::Numpad4, vk::Numpad6}}};

}  // namespace

Gamepads::Controls Gamepads::Pad::controls() const {
  Controls c{};
  c[A] = buttons[0] || buttons[2];
  c[B] = buttons[1] || buttons[3];
  c[Left] = axes[0] < kLow;
  c[Right] = axes[0] > kHigh;
  c[Up] = axes[1] < kLow;
  c[Down] = axes[1] > kHigh;
  return c;
}

void Gamepads::setButton(int pad, int button, bool down) {
  if (pad < 0 || pad >= kPads || button < 1 || button > kButtons) return;
  pads_[pad].buttons[button - 1] = down;
  update();
}

void Gamepads::setAxis(int pad, int axis, int position) {
  if (pad < 0 || pad >= kPads || axis < 0 || axis > 1) return;
  pads_[pad].axes[axis] = position;
  update();
}

void Gamepads::disconnect(int pad) {
  if (pad < 0 || pad >= kPads) return;
  // A fresh Pad has no button down and centred axes, so update() releases what this pad held,
  // except what the other pad still holds in the one-player layout.
  pads_[pad] = Pad{};
  update();
}

void Gamepads::selectLayout(int layout) {
  // Must come before the switch, because releaseAll() picks the key table by the old twoPlayers_.
  // The update() afterwards presses the new layout's keys for controls still held.
  releaseAll();
  twoPlayers_ = layout == 2;
  update();
}

void Gamepads::releaseAll() {
  for (int group = 0; group < kPads; ++group) {
    const std::array<int, 6>& keys = twoPlayers_ ? kTwoPlayerKeys[group] : kOnePlayerKeys;
    for (int c = 0; c < kControls; ++c)
      if (sent_[group][c]) keys_.keyUp(keys[c]);
    sent_[group] = {};
  }
}

// Reports each change of a control as its key going down or up.
void Gamepads::update() {
  std::array<Controls, kPads> now{};
  if (twoPlayers_) {
    now = {pads_[0].controls(), pads_[1].controls()};
  } else {
    Controls first = pads_[0].controls(), second = pads_[1].controls();
    // A shared key goes up only when neither pad holds its control. Group 1 stays all false here.
    for (int c = 0; c < kControls; ++c) now[0][c] = first[c] || second[c];
  }
  for (int group = 0; group < kPads; ++group) {
    const std::array<int, 6>& keys = twoPlayers_ ? kTwoPlayerKeys[group] : kOnePlayerKeys;
    for (int c = 0; c < kControls; ++c) {
      if (now[group][c] == sent_[group][c]) continue;
      if (now[group][c]) keys_.keyDown(keys[c]);
      else keys_.keyUp(keys[c]);
    }
  }
  sent_ = now;
}

}  // namespace sorven::shell::input
