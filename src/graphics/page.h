#pragma once
// A page: an off-screen picture. Row 0 is the top row; 32-bit pixels are B, G, R, X with X
// meaningless (transparency lives in a separate 8-bit alpha page, 0 opaque ... 255 clear);
// 8-bit pixels index the colour table. The pixel memory is a plain buffer that the window
// paints without copying (page_view.h).

#include <array>
#include <cstdint>
#include <memory>

namespace sorven::graphics {

struct Page {
  int32_t width = 1;
  int32_t height = 1;
  int32_t stride = 4;      // 8-bit: width rounded up to 4; 24-bit: 3*width rounded up to 4; 32-bit: 4*width
  int32_t keep = 0;        // nonzero: system page, left alone by an ordinary release
  int32_t bpp = 32;        // 8, 24 or 32
  int32_t owns_alpha = 0;  // `alpha` was created with this page and goes with it
  int32_t draw_mode = 0;   // how the page is composited as a sprite source
  Page* alpha = nullptr;   // the alpha page, or none
  // Colour table of 8-bit pages: entries B, G, R, 0 as little-endian words (0x00RRGGBB).
  std::array<uint32_t, 256> palette{};
  std::unique_ptr<uint8_t[]> bits;  // stride * height bytes
  uint32_t handle = 0;              // the script's name for the page while it is registered; 0 otherwise

  bool is8bit() const { return bpp == 8; }
  uint8_t* row(int32_t y) { return bits.get() + static_cast<size_t>(y) * stride; }
  const uint8_t* row(int32_t y) const { return bits.get() + static_cast<size_t>(y) * stride; }
  uint32_t* row32(int32_t y) { return reinterpret_cast<uint32_t*>(row(y)); }
  const uint32_t* row32(int32_t y) const { return reinterpret_cast<const uint32_t*>(row(y)); }
  size_t byteSize() const { return static_cast<size_t>(stride) * height; }
};

int32_t strideFor(int32_t width, int32_t bpp);

// A page of the given size and depth; pixels all 0 when `cleared` (otherwise unspecified).
// 8-bit pages get the grey colour table (entry i = i, i, i). A negative height is taken as its
// absolute value; width and the resulting height must be >= 1;
// std::bad_alloc when the memory cannot be had (also for sizes whose stride overflows), which
// the runtime turns into its out-of-memory box and exit.
std::unique_ptr<Page> makePage(int32_t width, int32_t height, int32_t bpp, bool cleared = true);

// A 32-bit page with the pixels (B, G, R, X = 0) and `keep` of a 24-bit one; other depths are
// returned unchanged. Loaders use it so that scripts never see 24-bit pages.
std::unique_ptr<Page> convertTo32(std::unique_ptr<Page> page);

// A deep copy of pixels, colour table and draw mode; the copy has no alpha page and no handle.
std::unique_ptr<Page> copyPage(const Page& page);

}  // namespace sorven::graphics
