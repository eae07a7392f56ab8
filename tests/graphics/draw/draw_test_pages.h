/*
 * Builds pages from a formula or a constant and reads, compares and copies them, so that drawing
 * tests can state pictures in a line or two.
 */
#pragma once
// Small page fixtures for the drawing tests.

#include <cstring>
#include <functional>
#include <memory>

#include "graphics/page.h"

namespace sorven::graphics::testing_pages {

// Copies the bytes because a row pointer need not be aligned for a 32-bit read. There is no bounds
// check, and the page must be 32-bit.
inline uint32_t px(const Page& p, int x, int y) {
  uint32_t v;
  std::memcpy(&v, p.row(y) + 4 * x, 4);
  return v;
}
inline void setPx(Page& p, int x, int y, uint32_t v) { std::memcpy(p.row(y) + 4 * x, &v, 4); }

// A 32-bit page whose pixel (x, y) is f(x, y).
inline std::unique_ptr<Page> page32(int w, int h, const std::function<uint32_t(int, int)>& f) {
  auto p = makePage(w, h, 32);
  // Row by row, left to right: with an f that draws random numbers, this order decides the
  // picture.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setPx(*p, x, y, f(x, y));
  return p;
}
inline std::unique_ptr<Page> page32(int w, int h, uint32_t v) {
  return page32(w, h, [v](int, int) { return v; });
}

// An 8-bit page whose pixel (x, y) is f(x, y).
inline std::unique_ptr<Page> page8(int w, int h, const std::function<uint8_t(int, int)>& f) {
  auto p = makePage(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->row(y)[x] = f(x, y);
  return p;
}
inline std::unique_ptr<Page> page8(int w, int h, uint8_t v) {
  return page8(w, h, [v](int, int) { return v; });
}

// Compares just the visible bytes of each row; palettes and alpha pages are not looked at.
inline bool samePixels(const Page& a, const Page& b) {
  if (a.width != b.width || a.height != b.height || a.bpp != b.bpp) return false;
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.row(y), b.row(y), static_cast<size_t>(a.width) * a.bpp / 8) != 0) return false;
  return true;
}

// Alpha link and draw mode are not carried over, so a test must set them again.
inline std::unique_ptr<Page> clone(const Page& p) {
  auto c = makePage(p.width, p.height, p.bpp);
  std::memcpy(c->bits.get(), p.bits.get(), p.byteSize());
  c->palette = p.palette;
  return c;
}

}  // namespace sorven::graphics::testing_pages
