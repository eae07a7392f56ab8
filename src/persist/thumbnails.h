#pragma once
// Save thumbnails: the shrink by four samples per cell that captures one and `make_thumbnail`
// use, and the thumbnail built-ins over the pages of the graphics subsystem.

#include <cstdint>
#include <functional>

#include "graphics/page.h"
#include "graphics/rect.h"
#include "persist/save_file.h"
#include "vm/builtin.h"

namespace sorven {
class ScriptErrors;
}

namespace sorven::persist {

class Persistence;

// The rectangle `source` of `page` shrunk to width x height B, G, R, X pixels: cell (i, j)
// starts at row y + i * h / height and column x + j * w / width; its pixel is the mean (sum
// shifted right by 2) of the samples at (cw/5, ch/5), (2cw/5, 3ch/5), (3cw/5, 4ch/5) and
// (4cw/5, 2ch/5) from there, each channel on its own; the fourth byte is 0. Samples outside the
// page are taken at its nearest edge. Only the cells of `cells` (all when empty) are made: the
// result is that part of the shrunk picture.
Thumbnail shrinkPage(const graphics::Page& page, const graphics::Rect& source, int32_t width, int32_t height,
                     graphics::Rect cells = {});

// Draws the thumbnail into a 32-bit page at (x, y), clipped to it; the drawn area, empty when
// nothing was drawn.
graphics::Rect drawThumbnail(const Thumbnail& thumbnail, graphics::Page& page, int32_t x, int32_t y);

// What the thumbnail built-ins need of the graphics subsystem.
struct ThumbnailPages {
  std::function<graphics::Page*(int32_t handle)> find;
  std::function<graphics::Page*()> front;
  std::function<void(const graphics::Page&, const graphics::Rect&)> invalidate;
};

void registerThumbnailBuiltins(vm::BuiltinRegistry& registry, Persistence& persistence, ThumbnailPages pages,
                               ScriptErrors& errors);
vm::BuiltinSection thumbnailBuiltinSection();

}  // namespace sorven::persist
