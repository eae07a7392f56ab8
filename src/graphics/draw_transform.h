#pragma once
// Rotated and scaled copies: whole turns with positive zooms go through the high-quality
// scaler, everything else through a nearest-pixel mapping in 16.16 fixed point.

#include "graphics/draw_ops.h"

namespace sorven::graphics {

// Copies `src` of `source` rotated by `angle` degrees and zoomed by (zx, zy) into `dst` of
// `target`, centre onto centre; alpha pages follow (or the target's is cleared to opaque
// where drawn when the source has none). `workers` is handed to the scaler.
Changed modifyCopy(const Page& source, const Rect& src, Page& target, const Rect& dst, double angle, double zx,
                   double zy, int workers = 0);

}  // namespace sorven::graphics
