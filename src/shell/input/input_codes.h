#pragma once
// Input codes: 0 … 127 are virtual-key codes, 128 and up the virtual buttons that several
// physical inputs share. The key mapping says, per key, which of them a press records.

#include <array>
#include <cstdint>

namespace sorven::shell::input {

inline constexpr int kCodes = 256;

// Virtual buttons.
inline constexpr int kNext = 128, kPrevious = 129, kDecide = 130, kCancel = 131, kUp = 132, kDown = 133,
                     kDirection1 = 134, kDirection2 = 135, kMiddle = 136, kExtra = 147;

// Virtual-key codes the engine treats specially.
namespace vk {
inline constexpr int Tab = 9, Return = 13, Shift = 16, Control = 17, CapsLock = 20, Escape = 27, Space = 32,
                     PageUp = 33, PageDown = 34, End = 35, Home = 36, Left = 37, Up = 38, Right = 39, Down = 40,
                     Insert = 45, Delete = 46, Numpad0 = 96, Numpad2 = 98, Numpad4 = 100, Numpad6 = 102,
                     Numpad8 = 104, F1 = 112, F12 = 123;
}  // namespace vk

// Mapping bits: 0x01 records the key's own code, 0x02 … 0x100 the virtual buttons below,
// 0x200 marks the function keys (handled by the menus, recorded nowhere).
inline constexpr uint16_t kOwnCode = 0x01, kFunctionKey = 0x200;
inline constexpr uint16_t kButtonBits = 0x1FE;
inline constexpr uint16_t kForgetsHover = 0x7E;  // decide, cancel, up, down, both directions

struct MappedButton {
  uint16_t bit;
  int code;
};
inline constexpr std::array<MappedButton, 8> kMappedButtons{{{0x02, kDecide},
                                                             {0x04, kCancel},
                                                             {0x08, kUp},
                                                             {0x10, kDown},
                                                             {0x20, kDirection1},
                                                             {0x40, kDirection2},
                                                             {0x80, kMiddle},
                                                             {0x100, kExtra}}};

using KeyMapping = std::array<uint16_t, kCodes>;

// The default table; `eraseOnSpace` (env ERASEONSPACE) makes Space the extra button.
KeyMapping defaultKeyMapping(bool eraseOnSpace);

}  // namespace sorven::shell::input
