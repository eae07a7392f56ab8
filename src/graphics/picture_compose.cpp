#include "graphics/picture_compose.h"

#include <algorithm>
#include <cstring>

namespace sorven::graphics {
namespace {

// The four bytes of a destination pixel for a source colour (B, G, R, X word).
void copyPixel(const Page& src, int32_t sx, int32_t sy, uint8_t* dst) {
  if (src.is8bit()) {
    uint32_t c = src.palette[src.row(sy)[sx]];
    dst[0] = c & 0xFF, dst[1] = c >> 8 & 0xFF, dst[2] = c >> 16 & 0xFF;  // the X byte stays
  } else {
    std::memcpy(dst, src.row(sy) + 4 * sx, 4);
  }
}

void blendPixel(const Page& src, int32_t sx, int32_t sy, uint8_t* dst, uint8_t a) {
  if (src.is8bit()) {
    if (a >= 254) return;
    uint32_t c = src.palette[src.row(sy)[sx]];
    if (a <= 1) {
      std::memcpy(dst, &c, 4);  // the whole colour table entry
      return;
    }
    const uint32_t k = a + 1u;
    for (int i = 0; i < 3; ++i) dst[i] = static_cast<uint8_t>(((c >> (8 * i) & 0xFF) * (257 - k) + dst[i] * k) >> 8);
  } else {
    if (a == 255) return;
    const uint8_t* s = src.row(sy) + 4 * sx;
    if (a == 0) {
      std::memcpy(dst, s, 4);
      return;
    }
    const uint32_t k = a + 1u;
    for (int i = 0; i < 4; ++i) dst[i] = static_cast<uint8_t>((dst[i] * k + s[i] * (257 - k)) >> 8);
  }
}

}  // namespace

std::optional<PageArea> clipPlacement(int32_t width, int32_t height, const Page& target, int32_t x, int32_t y,
                                      int32_t& sourceX, int32_t& sourceY) {
  int64_t sx = 0, sy = 0, dx = x, dy = y, w = width, h = height;
  if (dx < 0) sx -= dx, w += dx, dx = 0;
  if (dy < 0) sy -= dy, h += dy, dy = 0;
  w = std::min<int64_t>(w, target.width - dx);
  h = std::min<int64_t>(h, target.height - dy);
  if (w <= 0 || h <= 0) return std::nullopt;
  sourceX = static_cast<int32_t>(sx);
  sourceY = static_cast<int32_t>(sy);
  return PageArea{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

std::optional<PageArea> placePicture(const Page& picture, const Page* alpha, Page& target, int32_t x, int32_t y) {
  if (!picture.is8bit() && target.is8bit()) return std::nullopt;
  if (alpha && (!alpha->is8bit() || alpha->width != picture.width || alpha->height != picture.height)) alpha = nullptr;
  int32_t sx, sy;
  auto area = clipPlacement(picture.width, picture.height, target, x, y, sx, sy);
  if (!area) return std::nullopt;
  for (int32_t row = 0; row < area->height; ++row) {
    const int32_t fromY = sy + row, toY = area->y + row;
    if (target.is8bit()) {
      // 8 onto 8 copies indices and the page keeps its colour table; indices cannot be blended,
      // so an alpha map does not apply here.
      std::memcpy(target.row(toY) + area->x, picture.row(fromY) + sx, area->width);
      continue;
    }
    uint8_t* to = target.row(toY) + 4 * area->x;
    for (int32_t col = 0; col < area->width; ++col, to += 4) {
      if (alpha) blendPixel(picture, sx + col, fromY, to, alpha->row(fromY)[sx + col]);
      else copyPixel(picture, sx + col, fromY, to);
    }
  }
  if (alpha && !target.is8bit() && target.alpha && target.alpha->width == target.width && target.alpha->height == target.height) {
    // Transparency multiplies where the target has an alpha page of its own.
    for (int32_t row = 0; row < area->height; ++row)
      for (int32_t col = 0; col < area->width; ++col) {
        uint8_t& d = target.alpha->row(area->y + row)[area->x + col];
        d = static_cast<uint8_t>(d * (alpha->row(sy + row)[sx + col] + 1) >> 8);
      }
  }
  return area;
}

}  // namespace sorven::graphics
