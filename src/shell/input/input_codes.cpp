#include "shell/input/input_codes.h"

#include <initializer_list>

namespace sorven::shell::input {

KeyMapping defaultKeyMapping(bool eraseOnSpace) {
  KeyMapping m{};
  auto set = [&m](std::initializer_list<int> keys, uint16_t mask) {
    for (int key : keys) m[key] = mask;
  };
  auto setRange = [&m](int first, int last, uint16_t mask) {
    for (int key = first; key <= last; ++key) m[key] = mask;
  };
  // Keys recorded under their own code only: digits 0-8, letters A-W and Y, numeric keypad
  // 1, 3, 5, 7, 9 and its operators, Page Up/Down, Home, and a few others.
  set({5, vk::Tab, 12, 23, vk::PageUp, vk::PageDown, vk::Home, 47, 64, 'Y', 97, 99, 101, 103, 105, 106, 107, 108,
       109, 110, 111, 144, 145},
      kOwnCode);
  setRange('0', '8', kOwnCode);
  setRange('A', 'W', kOwnCode);
  set({vk::Return, vk::Space, 'X'}, 0x03);
  set({vk::Escape, vk::End, vk::Insert, vk::Delete, 'Z', vk::Numpad0}, 0x05);
  set({vk::Up, vk::Numpad8}, 0x09);
  set({vk::Down, vk::Numpad2}, 0x11);
  set({vk::Right, vk::Numpad4}, 0x21);
  set({vk::Left, vk::Numpad6}, 0x41);
  set({vk::Shift, vk::Control, vk::CapsLock}, 0x81);
  setRange(vk::F1, vk::F12, kFunctionKey);
  setRange(124, 135, kFunctionKey);
  if (eraseOnSpace) m[vk::Space] = 0x101;
  return m;
}

}  // namespace sorven::shell::input
