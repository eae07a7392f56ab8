#pragma once
// Every operation that changes a page reports the changed area here, so that composition can
// redraw what shows it: drawing, pictures, page modes, and later sprites and text.

#include "graphics/page.h"
#include "graphics/rect.h"

namespace sorven::graphics {

class Invalidation {
 public:
  virtual ~Invalidation() = default;
  // `area` is in the page's pixels, reported after clipping.
  virtual void invalidate(const Page& page, const Rect& area) = 0;
};

inline Rect wholePage(const Page& page) { return {0, 0, page.width, page.height}; }

}  // namespace sorven::graphics
