#pragma once
// The high-quality scaler: bilinear resampling in 14-bit fixed point from a source rectangle
// to a target rectangle with their centres matched. Used for smooth zooms of drawing copies
// and by the presentation's software scaler. Large areas are split over worker threads; the
// pixels are the same whatever the number of workers.

#include <optional>

#include "graphics/draw_clip.h"
#include "graphics/page.h"

namespace sorven::graphics {

// Workers for a large area on this machine: 8, 4, 2 or 1 by the processor count.
int scalerWorkers();

// Scales with factors sx, sy (> 0). Both pages 32-bit or both 8-bit; any other pairing writes
// "HQGrpModifyCopy NotSupportFormat" to the debug output and draws nothing. `workers` 0 means
// scalerWorkers() for areas of at least 100 source rows and the calling thread otherwise.
// Returns the target area drawn.
std::optional<Rect> HQGrpModifyCopy(const Page& source, const Rect& src, Page& target, const Rect& dst, double sx,
                                    double sy, int workers = 0);

}  // namespace sorven::graphics
