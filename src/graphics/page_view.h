#pragma once
// A page's own pixel memory as the platform layer shows it, without copying: what painting
// uses in place of a DIB section. The view is valid while the page lives.

#include "graphics/page.h"
#include "platform/pixel_view.h"

namespace sorven::graphics {

// 8-bit pages carry their colour table.
platform::PixelView pageView(Page& page);

}  // namespace sorven::graphics
