#pragma once
// Pixel memory as the window and image seams see it: rows of `stride` bytes owned by the
// caller, shown without copying. Valid while that memory lives.

#include <cstdint>

namespace sorven::platform {

struct PixelView {
  uint8_t* bits = nullptr;
  int32_t width = 0, height = 0, stride = 0;
  // 32 (B, G, R, X), 24 (B, G, R) or 8 (indexes into `palette`).
  int32_t bpp = 32;
  // 256 colours 0x00RRGGBB, for 8-bit views only.
  const uint32_t* palette = nullptr;
};

}  // namespace sorven::platform
