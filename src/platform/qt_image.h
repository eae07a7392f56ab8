#pragma once
// A QImage over a pixel view, without copying: what painting uses in place of a DIB section.
// For the platform layer and its tests only.

#include <QImage>

#include "platform/pixel_view.h"

namespace sorven::platform {

// 32-bit views as Format_RGB32 (B, G, R, X), 24-bit as Format_BGR888, 8-bit as
// Format_Indexed8 with the colour table.
QImage imageOver(const PixelView& view);

}  // namespace sorven::platform
