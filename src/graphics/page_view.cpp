/*
 * Describes a page's buffer, size, stride, depth and colour table for the platform layer.
 */
#include "graphics/page_view.h"

namespace sorven::graphics {

platform::PixelView pageView(Page& page) {
  return {page.bits.get(), page.width, page.height, page.stride, page.bpp, page.palette.data()};
}

}  // namespace sorven::graphics
