#pragma once
// A QImage over a page's own pixel memory, without copying: what painting and the capture of
// the window use in place of a DIB section. The image is valid while the page lives.

#include <QImage>

#include "graphics/page.h"

namespace sorven::graphics {

// 32-bit pages as Format_RGB32 (B, G, R, X), 8-bit pages as Format_Indexed8 with the colour
// table. 24-bit pages as Format_BGR888.
QImage pageImage(Page& page);

}  // namespace sorven::graphics
