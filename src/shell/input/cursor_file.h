#pragma once
// Windows cursor files (.cur): a directory of images, each a device-independent bitmap of
// colour rows and an AND mask, with the hot spot in the directory entry.

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "platform/screen_window.h"

namespace sorven::shell::input {

// The 32 x 32 image if the file has one, else its first; or why the file cannot be used.
std::variant<platform::CursorImage, std::string> readCursorFile(std::span<const uint8_t> bytes);

}  // namespace sorven::shell::input
