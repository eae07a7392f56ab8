#pragma once
// Putting a loaded picture onto a page: the plain copy and the alpha-map composite at no extra
// transparency, each clipped against both pages.

#include <optional>

#include "graphics/invalidation.h"
#include "graphics/page.h"

namespace sorven::graphics {

// The destination area a picture of `width` x `height` at (x, y) covers on `target`, after
// clipping; nullopt when nothing is left. `sourceX/Y` receive the matching source corner.
std::optional<Rect> clipPlacement(int32_t width, int32_t height, const Page& target, int32_t x, int32_t y,
                                  int32_t& sourceX, int32_t& sourceY);

// Draws `picture` at (x, y); through `alpha` (8-bit, the picture's size) when given. A 32-bit
// picture is never put onto an 8-bit page. Returns the area changed.
std::optional<Rect> placePicture(const Page& picture, const Page* alpha, Page& target, int32_t x, int32_t y);

}  // namespace sorven::graphics
