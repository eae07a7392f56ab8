#include "graphics/page.h"

#include <cstring>

namespace sorven::graphics {

int32_t strideFor(int32_t width, int32_t bpp) {
  switch (bpp) {
    case 8: return (width + 3) & ~3;
    case 24: return (width * 3 + 3) & ~3;
    default: return width * 4;
  }
}

std::unique_ptr<Page> makePage(int32_t width, int32_t height, int32_t bpp, bool cleared) {
  auto page = std::make_unique<Page>();
  page->width = width;
  page->height = height;
  page->bpp = bpp;
  page->stride = strideFor(width, bpp);
  page->bits.reset(new uint8_t[page->byteSize()]);
  if (cleared) std::memset(page->bits.get(), 0, page->byteSize());
  if (bpp == 8)
    for (uint32_t i = 0; i < 256; ++i) page->palette[i] = i << 16 | i << 8 | i;
  return page;
}

}  // namespace sorven::graphics
