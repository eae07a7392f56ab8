#pragma once
// Every operation that changes a page reports the changed area here, so that composition can
// redraw what shows it. Until composition exists nothing listens.

#include <cstdint>

#include "graphics/page.h"

namespace sorven::graphics {

struct PageArea {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

class Invalidation {
 public:
  virtual ~Invalidation() = default;
  virtual void invalidate(const Page& page, const PageArea& area) = 0;
};

class NoInvalidation final : public Invalidation {
 public:
  void invalidate(const Page&, const PageArea&) override {}
};

inline PageArea wholePage(const Page& page) { return {0, 0, page.width, page.height}; }

}  // namespace sorven::graphics
