#include "graphics/page.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace sorven::graphics {

int32_t strideFor(int32_t width, int32_t bpp) {
  switch (bpp) {
    case 8: return (width + 3) & ~3;
    case 24: return (width * 3 + 3) & ~3;
    default: return width * 4;
  }
}

std::unique_ptr<Page> makePage(int32_t width, int32_t height, int32_t bpp, bool cleared) {
  // A negative height asks for that many rows, as for a top-down bitmap.
  const int64_t rows = height < 0 ? -int64_t{height} : height;
  // A size whose stride or byte count does not fit a 32-bit word cannot be had, like any
  // memory: the engine's pages never held more, and a script must not make the runtime commit
  // all the machine's memory before the out-of-memory message.
  const int64_t bytesPerPixel = bpp == 8 ? 1 : bpp == 24 ? 3 : 4;
  if (width < 1 || rows < 1 || rows > INT32_MAX || width * bytesPerPixel + 3 > INT32_MAX ||
      (width * bytesPerPixel + 3) * rows > INT32_MAX)
    throw std::bad_alloc();
  auto page = std::make_unique<Page>();
  page->width = width;
  page->height = static_cast<int32_t>(rows);
  page->bpp = bpp;
  page->stride = strideFor(width, bpp);
  page->bits.reset(new uint8_t[page->byteSize()]);
  if (cleared) std::memset(page->bits.get(), 0, page->byteSize());
  if (bpp == 8)
    for (uint32_t i = 0; i < 256; ++i) page->palette[i] = i << 16 | i << 8 | i;
  return page;
}

std::unique_ptr<Page> convertTo32(std::unique_ptr<Page> page) {
  if (!page || page->bpp != 24) return page;
  auto result = makePage(page->width, page->height, 32, false);
  result->keep = page->keep;
  for (int32_t y = 0; y < page->height; ++y) {
    const uint8_t* from = page->row(y);
    uint8_t* to = result->row(y);
    for (int32_t x = 0; x < page->width; ++x, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
      to[3] = 0;
    }
  }
  return result;
}

std::unique_ptr<Page> copyPage(const Page& page) {
  auto result = makePage(page.width, page.height, page.bpp, false);
  std::memcpy(result->bits.get(), page.bits.get(), page.byteSize());
  result->palette = page.palette;
  result->draw_mode = page.draw_mode;
  return result;
}

}  // namespace sorven::graphics
