#pragma once
// Rectangles and the clipping shared by the drawing operations. Script coordinates are any
// 32-bit values, so the arithmetic is done in 64 bits.

#include <cstdint>
#include <optional>

#include "graphics/page.h"
#include "graphics/rect.h"

namespace sorven::graphics {

// A two-page drawing area after clipping: source corner, destination corner, common size.
struct CopyArea {
  int32_t sx, sy, dx, dy, width, height;
  Rect source() const { return {sx, sy, width, height}; }
  Rect target() const { return {dx, dy, width, height}; }
};

// Clips the source rectangle `src` of `source` drawn at (dx, dy) of `target`: negative source
// corners, the source edges, negative destination corners, the destination edges, in that
// order. Empty when nothing is left.
std::optional<CopyArea> clipCopy(const Page& source, const Rect& src, const Page& target, int32_t dx, int32_t dy);
// The same on bare sizes: a source of sourceWidth x sourceHeight onto a target of targetWidth x targetHeight.
std::optional<CopyArea> clipCopy(int32_t sourceWidth, int32_t sourceHeight, const Rect& src, int32_t targetWidth,
                                 int32_t targetHeight, int32_t dx, int32_t dy);

// Clips a rectangle to one page; empty when nothing is left.
std::optional<Rect> clipToPage(const Page& page, const Rect& rect);

}  // namespace sorven::graphics
