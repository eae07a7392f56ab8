/*
 * Clips a copy by cutting its x and y spans separately, in 64-bit arithmetic. Each cut shortens
 * the source and target sides together, so they stay aligned and share one length. Results are
 * narrowed to 32 bits only after the empty test, when they lie inside both pages.
 */
#include "graphics/draw_clip.h"

#include <algorithm>

namespace sorven::graphics {

namespace {

struct Span {
  int64_t s, d, len;
};

// One axis of the copy clip.
Span clipAxis(Span a, int64_t sourceLen, int64_t targetLen) {
  // With s = -3, d = 5 and len = 10 the span becomes s = 0, d = 8, len = 7.
  if (a.s < 0) {
    a.d -= a.s;
    a.len += a.s;
    a.s = 0;
  }
  a.len = std::min(a.len, sourceLen - a.s);
  if (a.d < 0) {
    a.s -= a.d;
    a.len += a.d;
    a.d = 0;
  }
  a.len = std::min(a.len, targetLen - a.d);
  return a;
}

}  // namespace

std::optional<CopyArea> clipCopy(const Page& source, const Rect& src, const Page& target, int32_t dx, int32_t dy) {
  return clipCopy(source.width, source.height, src, target.width, target.height, dx, dy);
}

std::optional<CopyArea> clipCopy(int32_t sourceWidth, int32_t sourceHeight, const Rect& src, int32_t targetWidth,
                                 int32_t targetHeight, int32_t dx, int32_t dy) {
  Span h = clipAxis({src.x, dx, src.width}, sourceWidth, targetWidth);
  Span v = clipAxis({src.y, dy, src.height}, sourceHeight, targetHeight);
  // A start beyond an edge makes the length negative, not zero.
  if (h.len <= 0 || v.len <= 0) return std::nullopt;
  return CopyArea{static_cast<int32_t>(h.s), static_cast<int32_t>(v.s), static_cast<int32_t>(h.d),
                  static_cast<int32_t>(v.d), static_cast<int32_t>(h.len), static_cast<int32_t>(v.len)};
}

std::optional<Rect> clipToPage(const Page& page, const Rect& rect) {
  auto area = clipCopy(page, rect, page, rect.x, rect.y);
  if (!area) return std::nullopt;
  return Rect{area->sx, area->sy, area->width, area->height};
}

}  // namespace sorven::graphics
