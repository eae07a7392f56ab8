/*
 * Clips a picture against a page and draws what fits. placePicture chooses between the plain copy
 * and the alpha composite; clipPlacement only works out the visible area.
 */
#include "graphics/picture_compose.h"

#include <algorithm>

#include "graphics/draw_clip.h"
#include "graphics/draw_ops.h"

namespace sorven::graphics {

// Left and top are cut first, so the right and bottom limits see the corrected corner: width 100
// at x = -10 on a 50-wide page gives sourceX 10 and width 90, then 50. The sums are 64-bit so that
// extreme coordinates cannot overflow.
std::optional<Rect> clipPlacement(int32_t width, int32_t height, const Page& target, int32_t x, int32_t y,
                                      int32_t& sourceX, int32_t& sourceY) {
  int64_t sx = 0, sy = 0, dx = x, dy = y, w = width, h = height;
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  w = std::min<int64_t>(w, target.width - dx);
  h = std::min<int64_t>(h, target.height - dy);
  if (w <= 0 || h <= 0) return std::nullopt;
  sourceX = static_cast<int32_t>(sx);
  sourceY = static_cast<int32_t>(sy);
  return Rect{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

std::optional<Rect> placePicture(const Page& picture, const Page* alpha, Page& target, int32_t x, int32_t y) {
  if (!picture.is8bit() && target.is8bit()) return std::nullopt;
  // An alpha map of the wrong depth or size is ignored and the plain copy used.
  if (alpha && (!alpha->is8bit() || alpha->width != picture.width || alpha->height != picture.height)) alpha = nullptr;
  auto area = clipCopy(picture, Rect{0, 0, picture.width, picture.height}, target, x, y);
  if (!area) return std::nullopt;
  // Indices cannot be blended: 8 onto 8 copies them and the page keeps its colour table.
  if (alpha && !target.is8bit()) alphaComposite(picture, *alpha, *area, target, 0);
  else plainCopy(picture, *area, target);
  return Rect{area->dx, area->dy, area->width, area->height};
}

}  // namespace sorven::graphics
