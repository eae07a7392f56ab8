#pragma once
// A rectangle of a page: corner and size in pixels, y downwards.

#include <cstdint>

namespace sorven::graphics {

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace sorven::graphics
