#pragma once
// Row walking shared by the drawing operations (internal to the drawing files).

#include <cstring>
#include <vector>

#include "graphics/draw_clip.h"
#include "graphics/page.h"

namespace sorven::graphics::rows {

// Calls f(i) for the rows of the area in an order that never reads a source row already
// overwritten: bottom-up when source and destination are one page and the destination lies
// lower, otherwise top-down.
template <class F>
void walk(const Page& source, const Page& target, const CopyArea& a, F f) {
  bool bottomUp = &source == &target && a.dy > a.sy;
  for (int32_t i = 0; i < a.height; ++i) f(bottomUp ? a.height - 1 - i : i);
}

// The source bytes of a row, through a private copy when source and destination share a
// page, so that reading and writing the same line never interfere.
class SourceRow {
 public:
  SourceRow(const Page& source, const Page& target, size_t bytes)
      : shared_(&source == &target), scratch_(shared_ ? bytes : 0) {}
  const uint8_t* get(const uint8_t* row, size_t bytes) {
    if (!shared_) return row;
    std::memcpy(scratch_.data(), row, bytes);
    return scratch_.data();
  }

 private:
  bool shared_;
  std::vector<uint8_t> scratch_;
};

inline int bytesPerPixel(const Page& page) { return page.bpp / 8; }

inline uint8_t* at(Page& page, int32_t x, int32_t y) { return page.row(y) + static_cast<size_t>(x) * bytesPerPixel(page); }
inline const uint8_t* at(const Page& page, int32_t x, int32_t y) {
  return page.row(y) + static_cast<size_t>(x) * bytesPerPixel(page);
}

}  // namespace sorven::graphics::rows
